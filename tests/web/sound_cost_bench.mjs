// The page's processor time standing still, with and without its sound, in
// headless Chromium: the whole browser's processes (/proc) over SECONDS (20)
// once the game has stood still 3 s, the tab shown and then hidden (another
// tab brought to the front). With sound: the autoplay policy relaxed, so the
// outdoor bed plays; without: a page with no Web Audio, as a browser with no
// sound device, so the game plays in silence. ROUNDS (3) rounds, each one of each in turn;
// prints every round and the medians, with the machine's load: a figure,
// never a verdict.
//
//   node sound_cost_bench.mjs SITE_DIR
import fs from "node:fs";
import { browserCores, sleep, startRun } from "./harness.mjs";

const [siteDir] = process.argv.slice(2);
const kRounds = Number(process.env.ROUNDS || 3);
const kSeconds = Number(process.env.SECONDS || 20);
const kPageMs = 20000;
const loadAverage = () => fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

// One browser standing still, shown and then hidden: the cores of each, and
// the page's visibility and its audio contexts' states.
async function stillRun(withSound) {
  const { origin, browser, finish } = await startRun(siteDir, 60000 + 2 * kSeconds * 1000,
    "swiftshader", ["--autoplay-policy=no-user-gesture-required"]);
  const page = await browser.newPage();
  // The page's audio contexts, to say whether they ran.
  await page.evaluateOnNewDocument((withSound) => {
    const contexts = [];
    window.tolvaraAudioContexts = contexts;
    if (!withSound) {
      window.AudioContext = window.webkitAudioContext = undefined; // no sound device
      return;
    }
    const Original = window.AudioContext;
    window.AudioContext = function (...args) {
      const context = new Original(...args);
      contexts.push(context);
      return context;
    };
    window.AudioContext.prototype = Original.prototype;
  }, withSound);
  await page.goto(origin + "?play", { timeout: kPageMs });
  await page.waitForFunction(() => ["playing", "failed", "ended"]
                               .includes(document.body.dataset.state), { timeout: kPageMs });
  await sleep(3000);
  const audio = await page.evaluate(() => window.tolvaraAudioContexts.map((c) => c.state)
    .join(" ") || "none");
  const shown = await browserCores(browser, kSeconds * 1000);
  const other = await browser.newPage();
  await other.bringToFront();
  await sleep(1000);
  const hiddenState = await page.evaluate(() => document.visibilityState + ", audio " +
    (window.tolvaraAudioContexts.map((c) => c.state).join(" ") || "none"));
  const hidden = await browserCores(browser, kSeconds * 1000);
  await finish(false);
  return { shown, hidden, hiddenState, audio };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

console.log("sound_cost_bench: load average at start: " + loadAverage());
const runs = { sound: [], silent: [] };
for (let round = 1; round <= kRounds; ++round) {
  for (const kind of ["sound", "silent"]) {
    const run = await stillRun(kind === "sound");
    runs[kind].push(run);
    console.log("round " + round + ", " + (kind === "sound" ? "the bed playing" : "no sound") +
                ": shown (audio " + run.audio + ") " + run.shown.toFixed(3) + ", hidden (" + run.hiddenState + ") " +
                run.hidden.toFixed(3) + " cores over " + kSeconds + " s each");
  }
}
console.log("sound_cost_bench: load average at end: " + loadAverage());
const figure = (kind, which) => median(runs[kind].map((run) => run[which])).toFixed(3);
console.log("FIGURE the browser's cores standing still, median of " + kRounds + " rounds of " +
            kSeconds + " s: the bed playing " + figure("sound", "shown") + ", hidden " +
            figure("sound", "hidden") + "; no sound " + figure("silent", "shown") + ", hidden " +
            figure("silent", "hidden"));
