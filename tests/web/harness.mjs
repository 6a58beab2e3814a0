// What the page's browser tests share: the checks and their tally, the site
// served from this process on a port the system picks, and Chromium started
// headless with a fresh profile (WebGL through SwiftShader, so no GPU is
// needed), both stopped by PID on every way out, and a watchdog over the
// whole run.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const kChromium = process.env.CHROMIUM || "/usr/bin/chromium";

let passed = 0;
let failed = 0;
export function check(name, good, detail) {
  if (good) {
    passed++;
    console.log("PASS " + name);
  } else {
    failed++;
    console.log("FAIL " + name + (detail === undefined ? "" : ": " + detail));
  }
}
export const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

const kTypes = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                 ".data": "application/octet-stream" };

// Serves siteDir and starts Chromium; the run ends (failing) after wholeRunMs
// whatever hangs. Returns { origin, browser, finish }: finish() closes it all
// and exits with the tally.
export async function startRun(siteDir, wholeRunMs) {
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, "http://x").pathname) || "index.html";
    const file = path.join(siteDir, name);
    if (!fs.existsSync(file)) {
      response.writeHead(404);
      return response.end();
    }
    response.writeHead(200, { "Content-Type": kTypes[path.extname(name)] || "text/plain" });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = "http://127.0.0.1:" + server.address().port + "/";

  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tolvara-web-"));
  let browser = null;
  const stopAll = () => {
    const child = browser && browser.process();
    if (child && child.exitCode === null)
      try { process.kill(child.pid, "SIGKILL"); } catch { /* already gone */ }
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  const watchdog = setTimeout(() => {
    console.log("FAIL the whole run took over " + wholeRunMs / 1000 + " s");
    stopAll();
    process.exit(1);
  }, wholeRunMs);
  browser = await puppeteer.launch({
    executablePath: kChromium,
    headless: true,
    userDataDir: profile,
    handleSIGINT: false,
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
           "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  const finish = async () => {
    clearTimeout(watchdog);
    await browser.close().catch(() => {});
    stopAll();
    console.log(passed + " passed, " + failed + " failed");
    process.exit(failed === 0 ? 0 : 1);
  };
  return { origin, browser, finish };
}
