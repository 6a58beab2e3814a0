// The page's frame figures in headless Chromium, WebGL through ANGLE on
// Mesa's llvmpipe, the frame cap off (?fps=0, and Chromium's own frame-rate
// limit and vsync off): for a 640 x 480 and a 1024 x 768 canvas, the first
// frame's time after navigation, then frames a second while the turn key is
// held, the main thread's time per frame in the page's animation-frame
// callbacks, and what a frame calls of WebGL (every method of the context
// counted). WAYS=chunks,whole also draws the whole town, a mesh run a
// texture with nothing culled (TOLVARA_WORLD_REFERENCE=whole, set through the
// page's measuring hook), to time both in one run; ROUNDS=N takes turns N
// times and prints the medians; SIZES=640x480 takes one size, PASSES=clear,sky
// draws only those passes (TOLVARA_FRAME_PASSES). Figures, printed, not asserted.
//
//   node frame_bench.mjs SITE_DIR [SECONDS]
import { sleep, startRun } from "./harness.mjs";

const [siteDir, secondsArg] = process.argv.slice(2);
const kSeconds = Number(secondsArg || 5);
const kSizes = (process.env.SIZES || "640x480,1024x768").split(",");
const kWays = (process.env.WAYS || "chunks").split(",");
const kRounds = Number(process.env.ROUNDS || 1);

// Counts every call of a WebGL context's methods and times the page's
// animation-frame callbacks, once window.__count.on is set.
function instrument() {
  const count = { on: false, calls: {}, callbackMs: 0, callbacks: 0 };
  window.__count = count;
  for (const proto of [WebGLRenderingContext.prototype,
                       window.WebGL2RenderingContext && WebGL2RenderingContext.prototype]) {
    if (!proto)
      continue;
    for (const name of Object.getOwnPropertyNames(proto)) {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      if (!d || typeof d.value !== "function" || name === "constructor")
        continue;
      const original = d.value;
      proto[name] = function (...args) {
        if (count.on)
          count.calls[name] = (count.calls[name] || 0) + 1;
        return original.apply(this, args);
      };
    }
  }
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((t) => {
    const start = performance.now();
    callback(t);
    if (count.on) {
      count.callbackMs += performance.now() - start;
      count.callbacks++;
    }
  });
}


const { origin, browser, finish } = await startRun(siteDir, 60000 + kRounds * kWays.length * 4 * (kSeconds * 1000 + 15000), "llvmpipe",
  ["--disable-frame-rate-limit", "--disable-gpu-vsync"]);
const rows = [];
for (let round = 0; round < kRounds; ++round)
for (const size of kSizes)
  for (const way of kWays) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(instrument);
    const measuring = {};
    if (way !== "chunks")
      measuring.TOLVARA_WORLD_REFERENCE = way;
    if (process.env.PASSES)
      measuring.TOLVARA_FRAME_PASSES = process.env.PASSES;
    if (Object.keys(measuring).length > 0)
      await page.evaluateOnNewDocument((m) => { window.tolvaraMeasuring = m; }, measuring);
    const query = "?play&size=" + size + "&fps=0";
    await page.goto(origin + query, { timeout: 20000 });
    await page.waitForFunction(() => ["playing", "failed", "ended"]
                                        .includes(document.body.dataset.state), { timeout: 20000 });
    const first = await page.evaluate(() => Math.round(window.tolvara.acceptedAt +
                                                       window.tolvara.firstFrameMs));
    await page.focus("#canvas");
    await page.keyboard.down("KeyQ");
    await sleep(1000);
    const before = await page.evaluate(() => {
      window.__count.on = true;
      return { frames: window.tolvara.framesPresented(), t: performance.now() };
    });
    await sleep(kSeconds * 1000);
    const after = await page.evaluate(() => {
      window.__count.on = false;
      return { frames: window.tolvara.framesPresented(), t: performance.now(),
               calls: window.__count.calls, callbackMs: window.__count.callbackMs,
               callbacks: window.__count.callbacks };
    });
    await page.keyboard.up("KeyQ");
    const frames = after.frames - before.frames;
    const fps = frames * 1000 / (after.t - before.t);
    const perFrame = (name) => ((after.calls[name] || 0) / Math.max(frames, 1));
    const all = Object.values(after.calls).reduce((a, b) => a + b, 0) / Math.max(frames, 1);
    const queries = ["getParameter", "isEnabled", "getError"].map(perFrame)
      .reduce((a, b) => a + b, 0);
    const draws = perFrame("drawElements") + perFrame("drawArrays");
    const top = Object.entries(after.calls).sort((a, b) => b[1] - a[1]).slice(0, 8)
      .map(([name, n]) => name + " " + (n / Math.max(frames, 1)).toFixed(1)).join(", ");
    rows.push({ size, way, first, fps, callbackMs: after.callbackMs / Math.max(after.callbacks, 1),
                all, draws, queries });
    console.log("FIGURE page " + size + " " + way + ": first frame " + first +
                " ms after navigation; turning " + fps.toFixed(1) + " fps, " +
                (after.callbackMs / Math.max(after.callbacks, 1)).toFixed(2) +
                " ms main thread a frame; a frame calls " + all.toFixed(1) + " WebGL methods, " +
                draws.toFixed(1) + " draws, " + queries.toFixed(1) + " state queries (" + top + ")");
    await page.close();
  }
const median = (v) => v.sort((a, b) => a - b)[Math.floor(v.length / 2)];
if (kRounds > 1)
  for (const size of kSizes)
    for (const way of kWays) {
      const mine = rows.filter((r) => r.size === size && r.way === way);
      console.log("MEDIAN page " + size + " " + way + ": first " + median(mine.map((r) => r.first)) +
                  " ms, " + median(mine.map((r) => r.fps)).toFixed(1) + " fps, " +
                  median(mine.map((r) => r.callbackMs)).toFixed(2) + " ms/frame main thread, " +
                  median(mine.map((r) => r.draws)).toFixed(1) + " draws");
    }
await finish();
