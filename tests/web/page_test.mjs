// The page in headless Chromium: the setup form's captions, defaults and tab
// order; Aceptar and Cancelar; query parameters (good ones preselect or skip
// the form, bad ones are named); and what the wasm read from the preloaded
// Data folder, against counts and picture sizes worked out here from the same
// files. Serves the site from this process on a port the system picks, starts
// Chromium with a fresh profile, and stops it by its PID on every way out.
//
//   node page_test.mjs SITE_DIR DATA_DIR
import fs from "node:fs";
import path from "node:path";
import { check, same, startRun, state } from "./harness.mjs";

const [siteDir, dataDir] = process.argv.slice(2);
const kWholeRunMs = 120000; // the whole run, whatever hangs
const kPageMs = 20000;      // one page to settle

// ---- What the page should report, from the files themselves ----------------

// Cells of a level file holding each letter, within 40 lines of 40.
function countLetters(file) {
  const counts = {};
  const lines = fs.readFileSync(path.join(dataDir, file), "latin1").split(/\r\n|\n|\r/);
  for (const line of lines.slice(0, 40))
    for (const letter of line.slice(0, 40))
      counts[letter] = (counts[letter] || 0) + 1;
  return (letters) => letters.split("").reduce((sum, l) => sum + (counts[l] || 0), 0);
}

// Width and height from a JPEG's start-of-frame marker.
function jpegSize(file) {
  const bytes = fs.readFileSync(path.join(dataDir, file));
  let at = 2;
  while (at + 9 < bytes.length) {
    const marker = bytes[at + 1];
    const length = bytes.readUInt16BE(at + 2);
    if (marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker))
      return { width: bytes.readUInt16BE(at + 7), height: bytes.readUInt16BE(at + 5) };
    at += 2 + length;
  }
  return null;
}

// ---- The site and Chromium -------------------------------------------------

const { origin, browser, finish } = await startRun(siteDir, kWholeRunMs);

// Opens the page at query and waits until it has settled (ready, accepted or
// failed). Returns the page and the errors it threw.
async function open(query) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.goto(origin + query, { timeout: kPageMs });
  await page.waitForFunction(() => document.body.dataset.state !== "loading",
                             { timeout: kPageMs });
  return { page, errors };
}
const status = (page) => page.evaluate(() => document.getElementById("status").textContent);
const settings = (page) => page.evaluate(() => window.tolvara.settings);
// Accepted, the game starts at once: the page says "accepted" until the
// game's first frame is on the canvas, then "playing".
const stateIs = (got, want) => got === want || (want === "accepted" && got === "playing");

try {
  // The form as the dialog has it, and what the wasm read.
  {
    const { page, errors } = await open("");
    check("no query: the form is shown", (await state(page)) === "ready");
    const form = await page.evaluate(() => {
      const text = (element) => element.textContent.replace(/\s+/g, " ").trim();
      const setup = document.getElementById("setup");
      return {
        title: document.title,
        legends: [...setup.querySelectorAll("legend")].map(text),
        labels: [...setup.querySelectorAll("label")].map(text),
        buttons: [...setup.querySelectorAll("button")].map(text),
        checked: [...setup.querySelectorAll("input:checked")].map((i) => i.value),
        tabOrder: [...setup.querySelectorAll("input, button")]
                    .filter((e) => e.type !== "radio" || e.checked)
                    .map((e) => e.name || e.id),
      };
    });
    check("captions of the form", same(form, {
      title: "Tolvara v0.1 BETA",
      legends: ["Color Depth", "Resolucion"],
      labels: ["16 Bit", "32 Bit", "640 x 480", "800 x 600", "1024 x 768", "Fit the window",
               "Pantalla Completa"],
      buttons: ["Aceptar", "Cancelar"],
      checked: ["16", "640x480"],
      tabOrder: ["depth", "size", "fullscreen", "accept", "cancel"],
    }), JSON.stringify(form));

    const report = await page.evaluate(() => window.tolvara.report);
    const one = countLetters("Level.dat");
    const two = countLetters("Level2.dat");
    const expected = { walls: one("RB"), blocks: one("I"), floors: one("P"), slabs: two("T"),
                       rails: two("V"), towers: two("LZ") };
    const got = {};
    for (const key of Object.keys(expected))
      got[key] = report[key];
    check("the wasm read both levels (item counts)", same(got, expected) && expected.walls > 0,
          JSON.stringify(got) + " against " + JSON.stringify(expected));
    check("the start cell is 40,19 at x 174, z 48 and open",
          same(report.start, { column: 40, row: 19, x: 174, z: 48, open: true }),
          JSON.stringify(report.start));
    check("the level check finds nothing in the shipped town", report.findings === 0,
          String(report.findings));
    const pictures = fs.readdirSync(dataDir).filter((name) => name.endsWith(".jpg")).sort();
    const decoded = [...report.pictures].sort((a, b) => (a.name < b.name ? -1 : 1));
    check("every shipped picture decoded at its size",
          same(decoded, pictures.map((name) => ({ name, ...jpegSize(name) }))) &&
          report.problems.length === 0,
          JSON.stringify(report.pictures) + " " + JSON.stringify(report.problems));
    check("no script errors", errors.length === 0, errors.join("; "));
    const readyAfter = await page.evaluate(() => window.tolvara.readyAfterMs);
    console.log("FIGURE page ready after " + readyAfter + " ms");
    await page.close();
  }

  // Aceptar and Cancelar, by the player's clicks.
  const clicks = [
    { name: "Aceptar untouched: windowed 640 x 480, 16 bit", clicks: ["#accept"],
      state: "accepted", settings: { fullScreen: false, width: 640, height: 480, colorBits: 16 } },
    { name: "32 Bit, 1024 x 768, Pantalla Completa, Aceptar",
      clicks: ['input[value="32"]', 'input[value="1024x768"]', "#fullscreen", "#accept"],
      state: "accepted", settings: { fullScreen: true, width: 1024, height: 768, colorBits: 32 } },
    { name: "Cancelar after choosing: nothing started", clicks: ['input[value="32"]', "#cancel"],
      state: "cancelled", settings: null, status: "The game was not started." },
  ];
  for (const c of clicks) {
    const { page } = await open("");
    for (const selector of c.clicks)
      await page.click(selector);
    const got = await settings(page);
    const chosen = got && { fullScreen: got.fullScreen, width: got.width, height: got.height,
                            colorBits: got.colorBits };
    check(c.name, stateIs(await state(page), c.state) && same(chosen, c.settings) &&
                  (c.status === undefined || (await status(page)) === c.status),
          (await state(page)) + " " + JSON.stringify(got));
    await page.close();
  }

  // Query parameters: good ones preselect or skip the form, bad ones are named.
  const queries = [
    { query: "?size=800x600&fullscreen", state: "ready",
      form: { size: "800x600", fullscreen: true } },
    { query: "?play", state: "accepted",
      settings: { fullScreen: false, width: 640, height: 480, colorBits: 16, fit: false, fps: null,
                  mouseSensitivity: 1, invertMouse: false } },
    { query: "?play&size=1024x768&fullscreen&fps=30&mouse-sensitivity=2.5&invert-mouse",
      state: "accepted",
      settings: { fullScreen: true, width: 1024, height: 768, colorBits: 16, fit: false, fps: 30,
                  mouseSensitivity: 2.5, invertMouse: true } },
    { query: "?play&fps=0", state: "accepted", fps: 0 },
    { query: "?size=999x1", message: "bad size '999x1' for --size" },
    { query: "?size=", message: "bad size '' for --size" },
    { query: "?play&fps=5000", message: "bad rate '5000' for --fps" },
    { query: "?fps=-1", message: "bad rate '-1' for --fps" },
    { query: "?mouse-sensitivity=0.01", message: "bad sensitivity '0.01'" },
    { query: "?mouse-sensitivity=11", message: "bad sensitivity '11'" },
    { query: "?mouse-sensitivity=%2B2", message: "bad sensitivity '+2'" },
    { query: "?mouse-sensitivity=0x2", message: "bad sensitivity '0x2'" },
    { query: "?mouse-sensitivity=nan", message: "bad sensitivity 'nan'" },
    { query: "?data=/etc", message: "Unknown parameter 'data'" },
    { query: "?play=yes", message: "'play' in the address takes no value" },
    { query: "?size=800x600%0A--play", message: "control characters" },
    { query: "?fps=" + "9".repeat(2000), message: "too long" },
  ];
  for (const q of queries) {
    const { page, errors } = await open(q.query);
    const got = { state: await state(page), status: await status(page),
                  settings: await settings(page),
                  form: await page.evaluate(() => ({
                    size: document.getElementById("setup").elements.size.value,
                    fullscreen: document.getElementById("fullscreen").checked })) };
    let good = errors.length === 0;
    if (q.message !== undefined)
      good = good && got.state === "failed" && got.status.includes(q.message) &&
             got.settings === null;
    else
      good = good && stateIs(got.state, q.state) &&
             (q.form === undefined || same(got.form, q.form)) &&
             (q.settings === undefined || same(got.settings, q.settings)) &&
             (q.fps === undefined || got.settings.fps === q.fps);
    check("query " + q.query.slice(0, 60), good, JSON.stringify(got) + " " + errors.join("; "));
    await page.close();
  }
} catch (error) {
  check("the run ended early", false, String(error && error.stack ? error.stack : error));
} finally {
  await finish();
}
