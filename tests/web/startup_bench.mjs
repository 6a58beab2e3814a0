// The page's start-up in headless Chromium (WebGL through ANGLE on Mesa's
// llvmpipe), step by step: the page opened ROUNDS times (7) with ?play at
// 640 x 480, each time the milliseconds after navigation at which each file
// arrived (resource timing), the page's own marks ("tolvara: STEP"), the
// game's start-up step marks (TOLVARA_REPORT_FRAMES, on the same clock) and
// the first frame (window.tolvara.acceptedAt + firstFrameMs) and the end of
// the animation frame's task that drew it ("first frame's task ended": the
// browser shows the frame only then, so whatever that task does after the
// draw delays it too). Prints every
// opening and the median of each step; the first opening of the browser is
// left out of the medians (its processes are still starting). A figure,
// printed, not asserted.
//
//   node startup_bench.mjs SITE_DIR
import { startRun } from "./harness.mjs";

const [siteDir] = process.argv.slice(2);
const kRounds = Number(process.env.ROUNDS || 7);
const kSize = process.env.SIZE || "640x480";
const kFiles = ["page.js", "tolvara.js", "tolvara.wasm", "tolvara.data"];

const { origin, browser, finish } = await startRun(siteDir, 30000 + kRounds * 20000, "llvmpipe",
  ["--disable-frame-rate-limit", "--disable-gpu-vsync"]);
const openings = [];

// With SLOW_CALLS=MS: every WebGL call that takes MS or more is told on
// the console as a start-up step, named by the method, at its end.
function slowCalls(threshold) {
  const proto = WebGLRenderingContext.prototype;
  for (const name of Object.getOwnPropertyNames(proto)) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (!d || typeof d.value !== "function" || name === "constructor")
      continue;
    const original = d.value;
    proto[name] = function (...args) {
      const start = performance.now();
      const result = original.apply(this, args);
      const end = performance.now();
      if (end - start >= threshold)
        console.log("tolvara: start-up step gl." + name + "(" + (end - start).toFixed(1) +
                    " ms) at " + end.toFixed(3) + " ms");
      return result;
    };
  }
}
// The end of the first animation frame callback that drew on a WebGL context.
function firstDrawingTask() {
  const proto = WebGLRenderingContext.prototype;
  let drew = false;
  for (const name of ["drawArrays", "drawElements"]) {
    const original = proto[name];
    proto[name] = function (...args) {
      drew = true;
      return original.apply(this, args);
    };
  }
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    drew = false;
    const result = callback(time);
    if (drew && window.tolvaraFirstDrawingTaskEnd === undefined)
      window.tolvaraFirstDrawingTaskEnd = performance.now();
    return result;
  });
}
for (let round = 0; round <= kRounds; ++round) {
  const page = await browser.newPage();
  const gameSteps = [];
  page.on("console", (message) => {
    const step = /^tolvara: start-up step (.*) at ([0-9.]+) ms$/.exec(message.text());
    if (step)
      gameSteps.push([step[1], Number(step[2])]);
  });
  await page.evaluateOnNewDocument(() => {
    window.tolvaraMeasuring = { TOLVARA_REPORT_FRAMES: "1" };
  });
  await page.evaluateOnNewDocument(firstDrawingTask);
  if (process.env.SLOW_CALLS)
    await page.evaluateOnNewDocument(slowCalls, Number(process.env.SLOW_CALLS));
  await page.goto(origin + "?play&size=" + kSize + "&fps=0", { timeout: 20000 });
  await page.waitForFunction(() => ["playing", "failed", "ended"]
                                      .includes(document.body.dataset.state), { timeout: 20000 });
  const seen = await page.evaluate((files) => {
    const steps = [];
    const nav = performance.getEntriesByType("navigation")[0];
    steps.push(["index.html in", nav.responseEnd]);
    steps.push(["DOM content loaded", nav.domContentLoadedEventEnd]);
    for (const entry of performance.getEntriesByType("resource")) {
      const name = entry.name.replace(/^.*\//, "");
      if (files.includes(name)) {
        steps.push([name + " asked", entry.startTime]);
        steps.push([name + " in", entry.responseEnd]);
      }
    }
    for (const mark of performance.getEntriesByType("mark"))
      if (mark.name.startsWith("tolvara: "))
        steps.push([mark.name.slice(9), mark.startTime]);
    steps.push(["accepted", window.tolvara.acceptedAt]);
    steps.push(["FIRST FRAME", window.tolvara.acceptedAt + window.tolvara.firstFrameMs]);
    steps.push(["first frame's task ended", window.tolvaraFirstDrawingTaskEnd ?? NaN]);
    return { steps, state: document.body.dataset.state };
  }, kFiles);
  await page.close();
  const steps = [...seen.steps, ...gameSteps].sort((a, b) => a[1] - b[1]);
  console.log("opening " + round + " (" + seen.state + "): " +
              steps.map(([name, ms]) => name + " " + ms.toFixed(1)).join(", "));
  if (round > 0)
    openings.push(new Map(steps));
}
const median = (v) => v.sort((a, b) => a - b)[Math.floor(v.length / 2)];
const names = [...openings[0].keys()];
const medians = names.map((name) => [name, median(openings.map((o) => o.get(name) ?? NaN))])
  .sort((a, b) => a[1] - b[1]);
let before = 0;
console.log("FIGURE page start-up at " + kSize + ", median of " + openings.length +
            " openings, ms after navigation (the step's own share):");
for (const [name, ms] of medians) {
  console.log("  " + name.padEnd(24) + ms.toFixed(1).padStart(7) + "  (+" +
              (ms - before).toFixed(1) + ")");
  before = ms;
}
await finish();
