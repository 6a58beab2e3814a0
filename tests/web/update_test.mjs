// A new build reaches a returning player whole, in headless Chromium. Build
// A is the site as built; build B is a copy with the page, the game's script,
// the wasm and the data each changed (marks the test can read, a custom
// section, bytes past the data's end) and its sw.js written again by
// web/MakeServiceWorker.cmake; a host part way through copying B serves B's
// sw.js with A's tolvara.data. Each is served with the three kinds of headers
// a host sends: Last-Modified only (python3's http.server), a max-age (a
// small server here), and no-cache (scripts/serve-site.py, what make
// serve-web runs). After one visit of A, the half-copied B and a reload
// leave A playing whole; B and a reload run B whole (the page reloads itself
// into it), B plays offline and one cache is left. A page playing B when a
// third build comes says a reload plays it. The site's folder holds just the files its
// service worker keeps, and sw.js.
//
//   node update_test.mjs SITE_DIR WEB_SOURCE_DIR SERVE_SCRIPT
import { execFileSync, spawn } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { check, same, serveFolder, sleep, startRun } from "./harness.mjs";

const [siteDir, webSource, serveScript] = process.argv.slice(2).map((arg) => path.resolve(arg));
const kWholeRunMs = 190000;
const kPageMs = 30000;

const work = fs.mkdtempSync(path.join(os.tmpdir(), "tolvara-update-"));
const names = fs.readdirSync(siteDir).filter((name) => name !== "sw.js").sort();
const sha256 = (bytes) => crypto.createHash("sha256").update(bytes).digest("hex");

// The site's folder and the worker's list agree: nothing served is left out.
{
  const sw = fs.readFileSync(path.join(siteDir, "sw.js"), "utf8");
  const missing = names.filter((name) => !sw.includes('"' + name + '"'));
  check("sw.js keeps every file of the site", missing.length === 0, missing.join(", "));
}

// A build's folder: the site's files, changed by change(name, bytes), with
// its sw.js written by the build's own script. Files not changed are a day
// old; changed ones, and the sw.js of a changed build, are new, as a host's
// copy of a new build is.
function makeBuild(label, change) {
  const folder = path.join(work, label);
  fs.mkdirSync(folder);
  const hashes = {};
  const dayAgo = new Date(Date.now() - 24 * 3600 * 1000);
  for (const name of names) {
    const bytes = fs.readFileSync(path.join(siteDir, name));
    const changed = change(name, bytes);
    const file = path.join(folder, name);
    fs.writeFileSync(file, changed || bytes);
    if (!changed)
      fs.utimesSync(file, dayAgo, dayAgo);
    hashes[name] = sha256(changed || bytes);
  }
  execFileSync("cmake", ["-DSITE=" + folder, "-DTEMPLATE=" + path.join(webSource, "sw.js.in"),
                         "-DFILES=" + names.join(","),
                         "-P", path.join(webSource, "MakeServiceWorker.cmake")]);
  if (names.every((name) => hashes[name] === sha256(fs.readFileSync(path.join(siteDir, name)))))
    fs.utimesSync(path.join(folder, "sw.js"), dayAgo, dayAgo);
  return { folder, hashes, sw: fs.readFileSync(path.join(folder, "sw.js")) };
}

// A wasm custom section named "tolvara-build" holding text.
function wasmSection(text) {
  const name = Buffer.from("tolvara-build");
  const body = Buffer.concat([Buffer.from([name.length]), name, Buffer.from(text)]);
  return Buffer.concat([Buffer.from([0, body.length]), body]);
}

const buildA = makeBuild("A", () => null);
// A build whose page, game script, wasm and data each carry label.
const markedBuild = (label) => makeBuild(label, (name, bytes) => {
  if (name === "page.js")
    return Buffer.concat([bytes, Buffer.from('\nwindow.tolvaraSiteBuild = "' + label + '";\n')]);
  if (name === "tolvara.js")
    return Buffer.concat([bytes, Buffer.from('\nwindow.tolvaraGameBuild = "' + label + '";\n')]);
  if (name === "tolvara.wasm")
    return Buffer.concat([bytes, wasmSection(label)]);
  if (name === "tolvara.data")
    return Buffer.concat([bytes, Buffer.from("build " + label)]);
  return null;
});
const buildB = markedBuild("B");
const buildC = markedBuild("C");
// B's sw.js before all of B is there: the old data.
const halfB = makeBuild("half-B", (name) =>
  name === "tolvara.data" ? null : fs.readFileSync(path.join(buildB.folder, name)));
fs.copyFileSync(path.join(buildA.folder, "tolvara.data"), path.join(halfB.folder, "tolvara.data"));
fs.writeFileSync(path.join(halfB.folder, "sw.js"), buildB.sw);
check("the two builds differ in the page, the game's script, the wasm and the data",
      ["page.js", "tolvara.js", "tolvara.wasm", "tolvara.data"]
        .every((name) => buildA.hashes[name] !== buildB.hashes[name]));

// Each host serves the folder a link points at, switched from build to build.
const children = [];
const servers = [];

function startPython(args, root) {
  return new Promise((resolve, reject) => {
    const child = spawn("python3", ["-u", ...args], { cwd: root, stdio: ["ignore", "pipe", "pipe"] });
    children.push(child);
    let said = "";
    const onData = (data) => {
      said += data;
      const port = /(?:port |127\.0\.0\.1:)(\d+)/.exec(said);
      if (port)
        resolve("http://127.0.0.1:" + port[1] + "/");
    };
    child.stdout.on("data", onData);
    child.stderr.on("data", onData);
    child.on("exit", () => reject(new Error("python3 " + args.join(" ") + " ended: " + said)));
  });
}

// max-age: a day, as a host that counts on its files' names would send.
async function startMaxAge(root) {
  const { server, origin } = await serveFolder(root, (file) => ({
    "Last-Modified": fs.statSync(file).mtime.toUTCString(), "Cache-Control": "max-age=86400" }));
  servers.push(server);
  return origin;
}

function serve(link, build) {
  fs.rmSync(link, { force: true });
  fs.symlinkSync(build.folder, link);
}

const { browser, finish } = await startRun(siteDir, kWholeRunMs);

// What the open page runs and what its worker keeps, or null while it is
// between loads.
async function sitePicture(page) {
  return page.evaluate(async (names) => {
    if (!["ready", "playing", "failed"].includes(document.body.dataset.state))
      return null;
    const hex = (buffer) => Array.from(new Uint8Array(buffer),
                                       (b) => b.toString(16).padStart(2, "0")).join("");
    const cacheNames = await caches.keys();
    const kept = {};
    for (const cacheName of cacheNames) {
      const cache = await caches.open(cacheName);
      for (const name of names) {
        const response = await cache.match(name);
        kept[name] = response ? hex(await crypto.subtle.digest("SHA-256",
                                                                await response.arrayBuffer()))
                              : null;
      }
    }
    return { state: document.body.dataset.state, caches: cacheNames.length, kept,
             page: window.tolvaraSiteBuild || "A", game: window.tolvaraGameBuild || "A",
             controlled: Boolean(navigator.serviceWorker.controller),
             waiting: Boolean((await navigator.serviceWorker.getRegistration()).waiting),
             installing: Boolean((await navigator.serviceWorker.getRegistration()).installing),
             newBuild: Boolean(document.getElementById("new-build")),
             problem: document.getElementById("status").textContent };
  }, names).catch(() => null);
}

// Waits until what the page shows holds good(picture) and the page has come
// to rest, for at most ms; the last picture.
async function until(page, good, ms = kPageMs) {
  let picture = null;
  for (const end = Date.now() + ms; Date.now() < end; await sleep(300)) {
    picture = await sitePicture(page);
    if (picture && good(picture))
      return picture;
  }
  return picture;
}

const whole = (picture, build) => picture !== null && picture.caches === 1 &&
  same(picture.kept, build.hashes);
const runs = (picture, label) => picture !== null && picture.page === label &&
  picture.game === label && picture.state !== "failed";

const hosts = [
  { kind: "Last-Modified only (python3 -m http.server)",
    start: (link) => startPython(["-m", "http.server", "--bind", "127.0.0.1", "--directory",
                                               link, "0"], work) },
  { kind: "max-age=86400", start: (link) => startMaxAge(link) },
  { kind: "no-cache (scripts/serve-site.py)",
    start: (link) => startPython([serveScript, link, "0"], work) },
];

try {
  for (const host of hosts) {
    const link = path.join(work, "served-" + hosts.indexOf(host));
    serve(link, buildA);
    const origin = await host.start(link);
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(String(error)));

    // One visit of A, the form left open; its worker keeps A.
    await page.goto(origin, { timeout: kPageMs });
    const first = await until(page, (p) => p.controlled && whole(p, buildA));
    check(host.kind + ": after one visit the worker keeps build A whole",
          whole(first, buildA) && runs(first, "A"), JSON.stringify(first));

    // The host half way through copying B: A plays on, whole, and nothing of B is kept.
    serve(link, halfB);
    await page.reload({ timeout: kPageMs }).catch(() => {});
    await sleep(2000);
    const half = await until(page, (p) => p.state === "ready" && !p.waiting && !p.installing);
    check(host.kind + ": a half-copied new build is not kept: build A plays on whole",
          whole(half, buildA) && runs(half, "A") && half.state === "ready", JSON.stringify(half));

    // B whole: one reload, and the page comes back as B.
    serve(link, buildB);
    await page.reload({ timeout: kPageMs }).catch(() => {});
    const after = await until(page, (p) => runs(p, "B") && whole(p, buildB) && !p.waiting);
    check(host.kind + ": after the new build and a reload the page runs build B whole, " +
          "one cache left", whole(after, buildB) && runs(after, "B"),
          JSON.stringify(after && { ...after, kept: Object.keys(after.kept)
            .filter((name) => after.kept[name] !== buildB.hashes[name]) }));

    // Offline, B plays.
    await page.setOfflineMode(true);
    await page.goto(origin + "?play", { timeout: kPageMs }).catch(() => {});
    const offline = await until(page, (p) => p.state === "playing" || p.state === "failed");
    check(host.kind + ": with the network off build B plays",
          offline !== null && offline.state === "playing" && runs(offline, "B") &&
          whole(offline, buildB), JSON.stringify(offline && { ...offline, kept: undefined }));
    await page.setOfflineMode(false);

    // A page playing B when C comes says so, and its button brings C.
    if (host === hosts[2]) {
      await page.goto(origin + "?play", { timeout: kPageMs }).catch(() => {});
      await until(page, (p) => p.state === "playing");
      serve(link, buildC);
      await page.evaluate(() => navigator.serviceWorker.getRegistration()
        .then((registration) => registration.update())).catch(() => {});
      const told = await until(page, (p) => p.newBuild);
      check(host.kind + ": a page playing when a new build comes says a reload plays it",
            told !== null && told.newBuild && told.state === "playing" && runs(told, "B"),
            JSON.stringify(told && { ...told, kept: undefined }));
      // The mouse freed first, as Escape frees it, so that the click reaches the button.
      await page.evaluate(() => document.exitPointerLock());
      await sleep(300);
      await page.click("#new-build button").catch(() => {});
      const then = await until(page, (p) => runs(p, "C") && whole(p, buildC));
      check(host.kind + ": its reload runs the newer build whole",
            whole(then, buildC) && runs(then, "C"),
            JSON.stringify(then && { ...then, kept: undefined }));
    }
    check(host.kind + ": no script errors", errors.length === 0, errors.join("; "));
    await context.close();
  }
} catch (error) {
  check("the run ended early", false, String(error && error.stack ? error.stack : error));
} finally {
  for (const child of children)
    if (child.exitCode === null)
      child.kill("SIGKILL");
  for (const server of servers)
    server.close();
  fs.rmSync(work, { recursive: true, force: true });
  await finish();
}
