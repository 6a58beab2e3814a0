// What the page's browser tests share: the checks and their tally, the site
// served from this process on a port the system picks, and Chromium started
// headless with a fresh profile and a home of its own (WebGL through
// SwiftShader, or through Mesa's
// llvmpipe, the desktop pictures' rasteriser; no GPU is needed), both stopped
// by PID on every way out, and a watchdog over the whole run, which ends
// with a check that the caller's home was left as it was; the start view
// compared with the desktop's picture of it.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const kChromium = process.env.CHROMIUM || "/usr/bin/chromium";

// Chromium's switches for WebGL through ANGLE on each software rasteriser.
const kRenderers = {
  swiftshader: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"],
  llvmpipe: ["--use-gl=angle", "--use-angle=gl-egl", "--ignore-gpu-blocklist"],
  none: ["--disable-webgl", "--disable-3d-apis"], // a browser without WebGL
};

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
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// What the page's test API says: its state, the viewer, the frames presented.
export const state = (page) => page.evaluate(() => document.body.dataset.state);
export const viewer = (page) => page.evaluate(() => window.tolvara.viewer());
export const frames = (page) => page.evaluate(() => window.tolvara.framesPresented());

const kTypes = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                 ".data": "application/octet-stream", ".png": "image/png",
                 ".webmanifest": "application/manifest+json" };

// Serves the files of folder on a port the system picks (or port), each with
// its type and the headers headersOf(file) gives; { server, origin }.
export async function serveFolder(folder, headersOf = () => ({}), port = 0) {
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, "http://x").pathname) || "index.html";
    const file = path.join(folder, name);
    if (!fs.existsSync(file)) {
      response.writeHead(404);
      return response.end();
    }
    response.writeHead(200, { "Content-Type": kTypes[path.extname(name)] || "text/plain",
                              ...headersOf(file) });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  return { server, origin: "http://127.0.0.1:" + server.address().port + "/" };
}

// Serves siteDir and starts Chromium drawing WebGL with renderer (a key of
// kRenderers); the run ends (failing) after wholeRunMs whatever hangs.
// Returns { origin, browser, finish }: finish() closes it all and exits with
// the tally (finish(false) only closes it all, for a benchmark's next run). extraArgs go to
// Chromium as they are. TOLVARA_SITE_PORT serves the site on that port instead (a town server
// told the page's origin first).
export async function startRun(siteDir, wholeRunMs, renderer = "swiftshader", extraArgs = []) {
  const { server, origin } = await serveFolder(siteDir, () => ({}),
                                               Number(process.env.TOLVARA_SITE_PORT || 0));

  // Chromium's home, settings, cache and profile all in the run's own folder:
  // it writes its crash reports under the home's settings whatever profile
  // it is given.
  const callersHome = process.env.HOME || os.homedir();
  const homeBefore = listingOf(callersHome);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tolvara-web-"));
  const browserEnv = privateHomeEnv(profile);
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
    userDataDir: path.join(profile, "profile"),
    env: browserEnv,
    handleSIGINT: false,
    // Chromium will not start its sandbox as root; anyone else keeps it.
    args: [...(process.getuid?.() === 0 ? ["--no-sandbox"] : []), ...kRenderers[renderer], "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync",
           "--crash-dumps-dir=" + path.join(profile, "crashes"), ...extraArgs],
  });
  const finish = async (andExit = true) => {
    clearTimeout(watchdog);
    await browser.close().catch(() => {});
    stopAll();
    if (!andExit)
      return;
    const homeAfter = listingOf(callersHome);
    const added = homeAfter.filter((name) => !homeBefore.includes(name));
    check("nothing new in the caller's home (" + callersHome + ")", added.length === 0,
          added.slice(0, 5).join(", "));
    console.log(passed + " passed, " + failed + " failed");
    process.exit(failed === 0 ? 0 : 1);
  };
  return { origin, browser, finish };
}

// The environment with a home made in folder, its settings, cache and data
// beneath it, for a program that must leave the caller's home alone.
function privateHomeEnv(folder) {
  const home = path.join(folder, "home");
  fs.mkdirSync(home);
  return { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, ".config"),
           XDG_CACHE_HOME: path.join(home, ".cache"),
           XDG_DATA_HOME: path.join(home, ".local", "share") };
}

// The names under a folder, a few levels deep and a few thousand at most:
// enough to see what a browser would leave in a home.
function listingOf(folder, depth = 4, names = []) {
  let entries = [];
  try {
    entries = fs.readdirSync(folder, { withFileTypes: true });
  } catch {
    return names;
  }
  for (const entry of entries) {
    if (names.length >= 5000)
      break;
    const name = path.join(folder, entry.name);
    names.push(name);
    if (entry.isDirectory() && depth > 1)
      listingOf(name, depth - 1, names);
  }
  return names;
}

// A key pressed as the page's toolbar presses one: through the game's own
// entry, so the browser keeps none for itself.
export const pressKey = (page, virtualKey, scancode, control) =>
  page.evaluate((v, s, c) => Module.ccall("TolvaraPressKey", null, ["number", "number", "number"],
                                          [v, s, c]), virtualKey, scancode, control ? 1 : 0);
export const kF2 = [113, 59];
export const kEnter = [13, 40];
// A phone: 844 x 390 CSS pixels at a pixel ratio of 2.6, touch only.
export const kPhone = { width: 844, height: 390, deviceScaleFactor: 2.6, isMobile: true,
                        hasTouch: true, isLandscape: true };

// Touches through the DevTools protocol: each a list of { x, y, id } in CSS pixels.
export function toucher(cdp) {
  const send = (type, points) => cdp.send("Input.dispatchTouchEvent", {
    type, touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 1, radiusY: 1 })) });
  return {
    start: (p) => send("touchStart", [p]),
    move: (p) => send("touchMove", [p]),
    end: () => send("touchEnd", []),
    cancel: () => send("touchCancel", []),
    // A drag from a to b in steps.
    drag: async (a, b, steps) => {
      await send("touchStart", [a]);
      for (let n = 1; n <= steps; ++n)
        await send("touchMove", [{ id: a.id, x: a.x + (b.x - a.x) * n / steps,
                                   y: a.y + (b.y - a.y) * n / steps }]);
      await send("touchEnd", []);
    },
    tap: async (p) => {
      await send("touchStart", [p]);
      await send("touchEnd", []);
    },
  };
}

// A phone's page (viewport: kPhone or another), its Aceptar touched, the
// game playing: { page, errors, touch }.
export async function openPhone(browser, origin, viewport = kPhone, pageMs = 20000) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.goto(origin, { timeout: pageMs });
  await page.emulate({ userAgent: await browser.userAgent(), viewport });
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.state === "ready",
                             { timeout: pageMs });
  const touch = toucher(await page.target().createCDPSession());
  // Aceptar by touch: the phone fits its window unless told otherwise.
  const acceptBox = await (await page.$("#accept")).boundingBox();
  await touch.tap({ x: acceptBox.x + 10, y: acceptBox.y + 10, id: 1 });
  await page.waitForFunction(() => document.body.dataset.state === "playing",
                             { timeout: pageMs }).catch(() => {});
  return { page, errors, touch };
}

// Waits until the game's loop stands still: no frame presented for a while.
export async function untilStill(page) {
  let before = await frames(page);
  for (let i = 0; i < 40; ++i) {
    await sleep(250);
    const now = await frames(page);
    if (now === before)
      return;
    before = now;
  }
}

const settleCycles = () => sleep(300);

// Edit mode (F2) at the start, the view lowered 14 degrees by the mouse (10
// pixels a degree) at the ground two cells ahead, (40, 17).
// A mouse not locked turns the view only while a button is held, so where
// the page lost the pointer (another tab took it) a click on the canvas
// takes it back first, as a player's would: that click does nothing in the game.
export async function aimEditModeAhead(page) {
  const box = await (await page.$("#canvas")).boundingBox();
  if (!(await page.evaluate(() => document.pointerLockElement !== null))) {
    await page.mouse.click(box.x + 200, box.y + 100);
    await page.waitForFunction(() => document.pointerLockElement !== null, { timeout: 3000 })
      .catch(() => {});
  }
  await pressKey(page, ...kF2);
  await page.mouse.move(box.x + 200, box.y + 100);
  await settleCycles();
  await page.mouse.move(box.x + 200, box.y + 240, { steps: 14 });
  await settleCycles();
}

// The renderer under the page's WebGL, as the browser names it.
export const webglRenderer = (page) => page.evaluate(() => {
  const gl = document.createElement("canvas").getContext("webgl");
  const info = gl && gl.getExtension("WEBGL_debug_renderer_info");
  return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : "no WebGL";
});

// The game's frame on the page's canvas against the desktop's picture of the
// start view at the same size, drawn now by tolvara_screenshot (off-screen,
// from dataDir, in a home of its own: Mesa keeps a shader cache there) below
// the credit line's creditRows: { share, mean } of the pixels whose channels
// all come within 8 levels and of their largest channel difference, or
// { error }.
export async function compareWithDesktop(page, screenshotTool, dataDir, creditRows) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "tolvara-reference-"));
  try {
    fs.symlinkSync(path.resolve(dataDir), path.join(work, "Data"));
    const size = await page.evaluate(() => {
      const canvas = document.getElementById("canvas");
      return canvas.width + "x" + canvas.height;
    });
    execFileSync(path.resolve(screenshotTool), [path.join(work, "start.png"), "--size", size],
                 { cwd: work, env: privateHomeEnv(work), timeout: 30000,
                   stdio: ["ignore", "ignore", "inherit"] });
    const png = fs.readFileSync(path.join(work, "start.png")).toString("base64");
    return await page.evaluate(async (png, creditRows) => {
      const image = new Image();
      image.src = "data:image/png;base64," + png;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      const reference = context.getImageData(0, 0, image.width, image.height).data;
      const frame = window.tolvara.readFrame();
      if (!frame || frame.width !== image.width || frame.height !== image.height)
        return { error: "sizes differ: " + (frame && frame.width + "x" + frame.height) +
                        " against " + image.width + "x" + image.height };
      let close = 0, all = 0, sum = 0;
      for (let y = creditRows; y < frame.height; ++y)
        for (let x = 0; x < frame.width; ++x) {
          const at = ((frame.height - 1 - y) * frame.width + x) * 3;
          const ref = (y * frame.width + x) * 4;
          let worst = 0;
          for (let c = 0; c < 3; ++c)
            worst = Math.max(worst, Math.abs(frame.rgb[at + c] - reference[ref + c]));
          close += worst <= 8 ? 1 : 0;
          sum += worst;
          ++all;
        }
      return { share: close / all, mean: sum / all };
    }, png, creditRows);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// The processor time of the browser and all its processes over ms, in cores
// (their user and system ticks in /proc, at 100 a second): a figure for the
// benchmarks, which a machine's load makes noisy.
export async function browserCores(browser, ms) {
  const ticks = () => {
    const parents = new Map(), times = new Map();
    for (const name of fs.readdirSync("/proc").filter((n) => /^[0-9]+$/.test(n))) {
      try {
        const fields = fs.readFileSync("/proc/" + name + "/stat", "utf8").replace(/^.*\) /, "")
          .split(" ");
        parents.set(Number(name), Number(fields[1]));
        times.set(Number(name), Number(fields[11]) + Number(fields[12]));
      } catch { /* gone meanwhile */ }
    }
    const root = browser.process().pid;
    let sum = 0;
    for (const [pid, time] of times) {
      let at = pid;
      while (at > 1 && at !== root)
        at = parents.get(at) || 0;
      if (at === root)
        sum += time;
    }
    return sum;
  };
  const before = ticks();
  await sleep(ms);
  return (ticks() - before) / 100 / (ms / 1000);
}
