// The page's sound, in headless Chromium with its autoplay policy relaxed: a
// script put in the page before its own taps the audio graph (every buffer
// source started, and an analyser on whatever reaches the destination).
// The first frame is shown before the sounds are decoded (none of their
// buffers is made in the animation frame that drew it). Standing still
// starts no footstep; W held 2 s starts about five; the sound
// button silences what reaches the destination, and the choice is
// remembered by the next game in this browser, where M turns it back; the
// decoder gives the page the desktop's samples of bump.ogg (their checksum);
// nothing on the console is an error. Prints FIGURE lines for the processor
// time standing still with the bed playing and with the tab hidden.
//
//   node sound_test.mjs SITE_DIR DATA_DIR
import { check, sleep, startRun, state } from "./harness.mjs";

const [siteDir] = process.argv.slice(2);
const kWholeRunMs = 120000;
const kPageMs = 20000;
const kStepFrames = 4851; // a footstep: 0.22 s at 22050 Hz (tools/MakeSounds)
const kBumpFrames = 6615; // bump.ogg, as tests/platform/SoundFileTest decodes it
const kBumpChecksum = 240254950; // and the checksum of its samples there

const { origin, browser, finish } = await startRun(siteDir, kWholeRunMs, "swiftshader",
                                                   ["--autoplay-policy=no-user-gesture-required"]);

// Before the page's scripts: a record of the buffers started and an analyser
// on the destination of each context.
function tapTheAudioGraph() {
  const tap = { started: [], analysers: [], buffers: [], bufferFrames: [], frame: 0,
                firstDrawingFrame: 0 };
  window.tolvaraAudioTap = tap;
  // The animation frame callback running (1, 2, ...; 0 outside one) and the
  // first that drew: the browser shows that frame when its callback ends.
  let callbacks = 0;
  let drew = false;
  for (const name of ["drawArrays", "drawElements"]) {
    const draw = WebGLRenderingContext.prototype[name];
    WebGLRenderingContext.prototype[name] = function (...args) {
      drew = true;
      return draw.apply(this, args);
    };
  }
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    tap.frame = ++callbacks;
    drew = false;
    try {
      return callback(time);
    } finally {
      if (drew && tap.firstDrawingFrame === 0)
        tap.firstDrawingFrame = tap.frame;
      tap.frame = 0;
    }
  });
  const createBuffer = BaseAudioContext.prototype.createBuffer;
  BaseAudioContext.prototype.createBuffer = function (...args) {
    const buffer = createBuffer.apply(this, args);
    tap.buffers.push(buffer);
    tap.bufferFrames.push(tap.frame);
    return buffer;
  };
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    tap.started.push({ at: performance.now(), frames: this.buffer ? this.buffer.length : 0,
                       loop: this.loop });
    return start.apply(this, args);
  };
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode && !target.tolvaraAnalyser) {
      target.tolvaraAnalyser = target.context.createAnalyser();
      target.tolvaraAnalyser.fftSize = 2048;
      tap.analysers.push(target.tolvaraAnalyser);
    }
    if (target instanceof AudioDestinationNode)
      connect.call(this, target.tolvaraAnalyser);
    return connect.call(this, target, ...rest);
  };
  // The level reaching the destinations now: the largest sample of the last 2048.
  tap.level = () => {
    let most = 0;
    const samples = new Float32Array(2048);
    for (const analyser of tap.analysers) {
      analyser.getFloatTimeDomainData(samples);
      for (const s of samples)
        most = Math.max(most, Math.abs(s));
    }
    return most;
  };
}

const errors = [];
async function play(page) {
  await page.goto(origin, { timeout: kPageMs });
  await page.waitForFunction(() => document.body.dataset.state !== "loading",
                             { timeout: kPageMs });
  if ((await state(page)) === "ready")
    await page.click("#accept");
  await page.waitForFunction(() => document.body.dataset.state === "playing",
                             { timeout: kPageMs });
  await sleep(1500); // the sounds are read after the first frame
}

const started = (page, frames) =>
  page.evaluate((n) => window.tolvaraAudioTap.started.filter((s) => s.frames === n).length,
                frames);
// The largest level over ms, sampled every 50 ms.
async function levelOver(page, ms) {
  let most = 0;
  for (let t = 0; t < ms; t += 50) {
    most = Math.max(most, await page.evaluate(() => window.tolvaraAudioTap.level()));
    await sleep(50);
  }
  return most;
}

// The processor time of Chromium and all its processes over ms, in cores
// (from /proc: user and system ticks at 100 a second).
async function coresOver(ms) {
  const fs = await import("node:fs");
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

const page = await browser.newPage();
page.on("pageerror", (error) => errors.push(String(error)));
page.on("console", (message) => {
  if (message.type() === "error")
    errors.push(message.text());
});
await page.evaluateOnNewDocument(tapTheAudioGraph);
await play(page);

// The sounds are decoded into their buffers after the first frame is shown,
// not in the task that drew it.
const decoded = await page.evaluate(() => ({ first: window.tolvaraAudioTap.firstDrawingFrame,
                                             frames: window.tolvaraAudioTap.bufferFrames }));
check("the first frame is shown before the sounds are decoded",
      decoded.first > 0 && decoded.frames.length > 0 && !decoded.frames.includes(decoded.first),
      "first frame drawn in animation frame " + decoded.first + "; sound buffers made in " +
      JSON.stringify([...new Set(decoded.frames)]));
const bed = await page.evaluate(() => window.tolvaraAudioTap.started.filter((s) => s.loop).length);
check("the outdoor bed is started, looping", bed >= 1, bed + " looping sources");
await sleep(2000);
check("standing still starts no footstep", (await started(page, kStepFrames)) === 0,
      (await started(page, kStepFrames)) + " started");
await page.keyboard.down("KeyW");
await sleep(2000);
await page.keyboard.up("KeyW");
await sleep(300);
const steps = await started(page, kStepFrames);
check("W held 2 s starts about five footsteps", steps >= 4 && steps <= 6, steps + " started");

const playing = await levelOver(page, 600);
// The mouse freed first, as a player does (Escape): a locked pointer clicks the canvas.
await page.evaluate(() => document.exitPointerLock());
await sleep(100);
await page.click("#sound-button");
await sleep(300);
const muted = await levelOver(page, 600);
check("the sound button turns the sound off", await page.evaluate(() => window.tolvara.muted()));
if (playing > 0)
  check("muted, nothing reaches the destination", muted < playing / 50,
        "level " + muted + " after " + playing);
else
  console.log("SKIP nothing reached the destination before muting (no audio rendering here)");
check("the choice is kept in this browser",
      (await page.evaluate(() => localStorage.getItem("tolvara.soundMuted"))) === "true");

// The same browser, a new game: still muted, and M turns the sound back on.
await play(page);
check("the next game starts muted", await page.evaluate(() => window.tolvara.muted()));
check("its sound button says so",
      (await page.$eval("#sound-button", (b) => b.getAttribute("aria-pressed"))) === "true");
await page.keyboard.press("KeyM");
await sleep(400);
check("M turns the sound on again, and the page keeps that",
      !(await page.evaluate(() => window.tolvara.muted())) &&
      (await page.evaluate(() => localStorage.getItem("tolvara.soundMuted"))) === "false");

// The desktop's decoder's samples: the FNV-1a checksum of bump.ogg's as
// tests/platform/SoundFileTest records them.
const checksum = await page.evaluate((frames) => {
  const buffer = window.tolvaraAudioTap.buffers.find((b) => b.length === frames);
  if (!buffer)
    return null;
  let hash = 2166136261;
  for (const f of buffer.getChannelData(0)) {
    const sample = Math.round(f * 32768) & 0xFFFF;
    for (const byte of [sample & 0xFF, sample >> 8]) {
      hash ^= byte;
      hash = Math.imul(hash, 16777619) >>> 0;
    }
  }
  return hash;
}, kBumpFrames);
check("bump.ogg decodes in the page to the desktop's samples", checksum === kBumpChecksum,
      String(checksum));

const still = await coresOver(5000);
await page.evaluate(() => {
  Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
  Object.defineProperty(document, "hidden", { value: true, configurable: true });
  document.dispatchEvent(new Event("visibilitychange"));
});
await sleep(500);
const hidden = await coresOver(5000);
console.log("FIGURE the browser's cores standing still, the bed playing: " + still.toFixed(3));
console.log("FIGURE the browser's cores with the tab hidden: " + hidden.toFixed(3));

check("nothing on the console is an error", errors.length === 0, errors.slice(0, 3).join(" | "));
await finish();
