// What the player hears from the page, in headless Chromium with its
// autoplay policy relaxed: a script put in the page before its own taps the
// audio graph, so that everything that reaches a destination also goes
// through a recorder, which keeps the peak of every 5 ms of the mix on the
// audio context's clock. From that record:
//   - the first frame is shown before the sounds are decoded (none of their
//     buffers is made in the animation frame that drew it);
//   - in a browser that asks for a press first, nothing plays before it and
//     the first press brings the bed and the walk's steps;
//   - standing still: no onset over the outdoor bed; W held 2 s: a step
//     every 5 units walked (4 to 6 onsets); Shift+S held 2 s: more (8 to 12);
//     held against the east bound of the map: one bump, no steps;
//   - the tab hidden, the sound holds; shown again, the bed goes on;
//   - M silences the mix and the page keeps that choice; a reload starts
//     silent, the sound button brings the sound back (and keeps that), and
//     turns it off again, silent;
//   - the decoder gives the page the desktop's samples of bump.ogg (their
//     checksum);
//   - nothing on the console is an error.
//
//   node sound_test.mjs SITE_DIR DATA_DIR
import { check, sleep, startRun, state } from "./harness.mjs";

const [siteDir] = process.argv.slice(2);
const kWholeRunMs = 120000;
const kPageMs = 20000;
const kBumpFrames = 6615; // bump.ogg, as tests/platform/SoundFileTest decodes it
const kBumpChecksum = 240254950; // and the checksum of its samples there
// An onset: a 5 ms peak this far over the loudest the bed alone reached,
// after 30 ms below it.
const kOnsetOverBed = 2.5;
const kLeastOnsetPeak = 0.03;
const kQuietMs = 30;

const { origin, browser, finish } = await startRun(siteDir, kWholeRunMs, "swiftshader",
                                                   ["--autoplay-policy=no-user-gesture-required"]);

// Before the page's scripts: whatever is connected to a context's destination
// goes to a recorder there as well, which keeps [time (s, the context's
// clock), peak] for every 5 ms it hears; and the decoded buffers, for the
// decoder's checksum.
function tapTheAudioGraph() {
  const tap = { peaks: [], buffers: [], contexts: [], bufferFrames: [], frame: 0,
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
  const connect = AudioNode.prototype.connect;
  const recorderOf = (destination) => {
    if (destination.tolvaraRecorder)
      return destination.tolvaraRecorder;
    const context = destination.context;
    const recorder = context.createScriptProcessor(1024, 2, 1);
    recorder.onaudioprocess = (event) => {
      const input = event.inputBuffer;
      const window = Math.round(input.sampleRate * 0.005);
      for (let at = 0; at < input.length; at += window) {
        let peak = 0;
        for (let c = 0; c < input.numberOfChannels; ++c) {
          const samples = input.getChannelData(c);
          for (let n = at; n < Math.min(at + window, input.length); ++n)
            peak = Math.max(peak, Math.abs(samples[n]));
        }
        tap.peaks.push([event.playbackTime + at / input.sampleRate, peak]);
      }
    };
    // A processor is only run while its output is pulled; it writes silence.
    connect.call(recorder, destination);
    destination.tolvaraRecorder = recorder;
    tap.contexts.push(context);
    return recorder;
  };
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode)
      connect.call(this, recorderOf(target));
    return connect.call(this, target, ...rest);
  };
  // Now on the clock of the recorded contexts (the first one's).
  tap.now = () => (tap.contexts.length ? tap.contexts[0].currentTime : 0);
}

// Before the page's scripts: an audio context as a browser that asks for a
// press first makes it: suspended, and resumed only after a key, a button or
// a touch (Chromium here lets every page play).
function askForAPressFirst() {
  let pressed = false;
  for (const type of ["keydown", "mousedown", "pointerdown", "touchstart"])
    window.addEventListener(type, () => { pressed = true; }, { capture: true });
  const Original = window.AudioContext;
  window.AudioContext = class extends Original {
    constructor(...args) {
      super(...args);
      super.suspend();
    }
    resume() {
      return pressed ? super.resume() : new Promise(() => {}); // held, as the browser would
    }
  };
}

const errors = [];
async function play(page, load, heard = true) {
  await load();
  await page.waitForFunction(() => document.body.dataset.state !== "loading",
                             { timeout: kPageMs });
  if ((await state(page)) === "ready")
    await page.click("#accept");
  await page.waitForFunction(() => document.body.dataset.state === "playing",
                             { timeout: kPageMs });
  // The sounds are read after the first frame, and the mix is heard a little later.
  if (heard)
    await page.waitForFunction(() => window.tolvaraAudioTap.peaks.length > 200,
                               { timeout: kPageMs }).catch(() => {});
  await sleep(500);
}

const now = (page) => page.evaluate(() => window.tolvaraAudioTap.now());
const peaksBetween = (page, from, to) =>
  page.evaluate((a, b) => window.tolvaraAudioTap.peaks.filter(([t]) => t >= a && t < b),
                from, to);
// The recorder runs a block behind what it hears: wait until it has caught up to time.
async function heardUntil(page, time) {
  await page.waitForFunction((t) => {
    const peaks = window.tolvaraAudioTap.peaks;
    return peaks.length > 0 && peaks[peaks.length - 1][0] >= t;
  }, { timeout: 5000 }, time).catch(() => {});
}
const loudest = (peaks) => peaks.reduce((most, [, peak]) => Math.max(most, peak), 0);
// The times at which the peak jumps over threshold after kQuietMs below it.
function onsets(peaks, threshold) {
  const found = [];
  let quietSince = -Infinity, wasLoud = false;
  for (const [time, peak] of peaks) {
    if (peak >= threshold) {
      if (!wasLoud && (time - quietSince) * 1000 >= kQuietMs)
        found.push(time);
      wasLoud = true;
    } else {
      if (wasLoud || quietSince === -Infinity)
        quietSince = time;
      wasLoud = false;
    }
  }
  return found;
}
// Holds the keys for ms; the onsets heard from the press to 300 ms after the release.
async function hold(page, keys, ms, threshold) {
  const from = await now(page);
  for (const key of keys)
    await page.keyboard.down(key);
  await sleep(ms);
  for (const key of [...keys].reverse())
    await page.keyboard.up(key);
  await sleep(300);
  const to = await now(page);
  await heardUntil(page, to);
  return onsets(await peaksBetween(page, from, to), threshold);
}
// The loudest the mix got over ms from now.
async function levelOver(page, ms) {
  const from = await now(page);
  await sleep(ms);
  const to = await now(page);
  await heardUntil(page, to);
  return loudest(await peaksBetween(page, from, to));
}
const remembered = (page) => page.evaluate(() => localStorage.getItem("tolvara.soundMuted"));
const muted = (page) => page.evaluate(() => window.tolvara.muted());

const listen = (page) => {
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error")
      errors.push(message.text());
  });
};

// A browser that wants a press first: the game plays on silent until then,
// and the first press brings the bed and the steps, nothing lost.
{
  const first = await browser.newPage();
  listen(first);
  await first.evaluateOnNewDocument(askForAPressFirst);
  await first.evaluateOnNewDocument(tapTheAudioGraph);
  await play(first, () => first.goto(origin + "?play", { timeout: kPageMs }), false);
  const heldFor = await now(first);
  await sleep(1000);
  check("before the first press nothing plays", (await now(first)) === heldFor &&
        (await first.evaluate(() => document.body.dataset.state)) === "playing",
        "the audio clock went on from " + heldFor);
  const from = await now(first);
  await first.keyboard.down("KeyW");
  await sleep(2000);
  await first.keyboard.up("KeyW");
  await sleep(300);
  const to = await now(first);
  await heardUntil(first, to);
  const bedAfter = await levelOver(first, 1000);
  const walked = onsets(await peaksBetween(first, from, to),
                        Math.max(kLeastOnsetPeak, kOnsetOverBed * bedAfter));
  check("the first press: the bed and the walk's steps are heard",
        bedAfter > 0.002 && walked.length >= 3 && walked.length <= 6,
        "the bed's peak " + bedAfter.toFixed(4) + ", " + walked.length + " onsets walking 2 s");
  await first.close();
}

const page = await browser.newPage();
listen(page);
await page.evaluateOnNewDocument(tapTheAudioGraph);
await play(page, () => page.goto(origin, { timeout: kPageMs }));

// The sounds are decoded into their buffers after the first frame is shown,
// not in the task that drew it.
const decoded = await page.evaluate(() => ({ first: window.tolvaraAudioTap.firstDrawingFrame,
                                             frames: window.tolvaraAudioTap.bufferFrames }));
check("the first frame is shown before the sounds are decoded",
      decoded.first > 0 && decoded.frames.length > 0 && !decoded.frames.includes(decoded.first),
      "first frame drawn in animation frame " + decoded.first + "; sound buffers made in " +
      JSON.stringify([...new Set(decoded.frames)]));

// The bed alone sets how loud an onset must be.
const bed = await levelOver(page, 2000);
check("the outdoor bed is heard", bed > 0.002, "peak " + bed.toFixed(4));
const threshold = Math.max(kLeastOnsetPeak, kOnsetOverBed * bed);
const stillFrom = await now(page);
await sleep(2000);
const stillTo = await now(page);
await heardUntil(page, stillTo);
const still = onsets(await peaksBetween(page, stillFrom, stillTo), threshold);
check("standing still: no onset over the bed", still.length === 0,
      still.length + " onsets (threshold " + threshold.toFixed(3) + ")");

const walk = await hold(page, ["KeyW"], 2000, threshold);
check("W held 2 s: a step every 5 units (4 to 6 onsets)", walk.length >= 4 && walk.length <= 6,
      walk.length + " onsets");
const run = await hold(page, ["ShiftLeft", "KeyS"], 2000, threshold);
check("Shift+S held 2 s: more steps (8 to 12 onsets)",
      run.length >= 8 && run.length <= 12 && run.length > walk.length, run.length + " onsets");
await hold(page, ["KeyD"], 1500, threshold); // to the east bound
await sleep(500);
const wall = await hold(page, ["KeyD"], 2000, threshold);
check("held against the bound: one bump and no steps", wall.length === 1,
      wall.length + " onsets");
console.log("heard: the bed's peak " + bed.toFixed(4) + ", onsets over " + threshold.toFixed(3) +
            ": " + [still, walk, run, wall].map((o) => o.length).join(", ") +
            " (still, walking, running, against the bound)");

// The tab hidden (another in front): the audio clock holds, so nothing is
// played meanwhile; shown again, the bed goes on.
const other = await browser.newPage();
const hiddenFrom = await now(page);
await other.bringToFront();
await sleep(1500);
const hiddenFor = (await now(page)) - hiddenFrom;
check("the tab hidden 1.5 s, the sound holds", hiddenFor < 0.3,
      hiddenFor.toFixed(2) + " s of sound played meanwhile");
await page.bringToFront();
await other.close();
await sleep(300);
const backAgain = await levelOver(page, 1000);
check("shown again, the bed goes on", backAgain > 0.002, "peak " + backAgain.toFixed(5));

// M: silence, and the page keeps the choice.
const playing = await levelOver(page, 600);
await page.keyboard.press("KeyM");
await sleep(400);
const afterM = await levelOver(page, 800);
check("M silences what the player hears", afterM < playing / 50 && afterM < 0.001,
      "peak " + afterM.toFixed(5) + " after " + playing.toFixed(5));
check("and the page keeps that", (await remembered(page)) === "true");

// A reload: still silent; the sound button brings it back and turns it off again.
await play(page, () => page.reload({ timeout: kPageMs }));
check("after a reload the game starts muted", await muted(page));
check("its sound button says so",
      (await page.$eval("#sound-button", (b) => b.getAttribute("aria-pressed"))) === "true");
const reloaded = await levelOver(page, 1000);
check("and nothing is heard", reloaded < 0.001, "peak " + reloaded.toFixed(5));
// The mouse freed first, as a player does (Escape): a locked pointer clicks the canvas.
await page.evaluate(() => document.exitPointerLock());
await sleep(100);
await page.click("#sound-button");
await sleep(400);
const unmuted = await levelOver(page, 1000);
check("the sound button brings the sound back", unmuted > 0.002 && !(await muted(page)),
      "peak " + unmuted.toFixed(5));
check("and the page keeps that", (await remembered(page)) === "false");
await page.click("#sound-button");
await sleep(400);
const offAgain = await levelOver(page, 800);
check("the sound button silences it again", offAgain < unmuted / 50 && offAgain < 0.001,
      "peak " + offAgain.toFixed(5));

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

check("nothing on the console is an error", errors.length === 0, errors.slice(0, 3).join(" | "));
await finish();
