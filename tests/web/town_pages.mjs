// What the town's page tests share: level files with a cell changed, and a
// page of the town opened, played and read back (its town's state, its level
// files, its offers), in a browser or one of its contexts (a profile of its
// own).
import fs from "node:fs";
import path from "node:path";
import { check, sleep, startRun } from "./harness.mjs";

export { sleep };

// The run of a town test: its arguments (SITE_DIR DATA_DIR WEB_DIR), the
// link's codec from WEB_DIR, and the site served with Chromium started
// (harness.mjs's startRun) under a watchdog of wholeRunMs.
export async function startTownRun(wholeRunMs) {
  const [siteDir, dataDir, webDir] = process.argv.slice(2);
  await import(path.resolve(webDir, "townlink.js"));
  const run = await startRun(siteDir, wholeRunMs);
  return Object.assign(run, { siteDir, dataDir, webDir, link: globalThis.TolvaraTownLink });
}

export const sameBytes = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;
export const kPageMs = 20000; // one page to settle, or one wait for the game

export const shippedPair = (dataDir) =>
  ["Level.dat", "Level2.dat"].map((name) => fs.readFileSync(path.join(dataDir, name)));

// A level file's bytes with cell (column, row) changed, as the desktop's
// writer changes a cell that the file holds.
export function withCell(bytes, column, row, letter) {
  const text = Buffer.from(bytes).toString("latin1");
  const lines = text.split(/(\r\n|\n|\r)/); // the line ends kept as their own items
  const line = lines[(row - 1) * 2];
  lines[(row - 1) * 2] = line.slice(0, column - 1) + letter + line.slice(column);
  return Buffer.from(lines.join(""), "latin1");
}

// Opens the page at origin + query in a new page of where (a browser or a
// context), or again in existing, and waits for the game's first frame (or
// its failure). Page errors are collected in page.errors, the console's lines
// (the game's stdout and stderr) in page.console, dialogs accepted and their
// kinds kept in page.dialogs; before(page) runs first (scripts for
// every new document, say); downloads go to downloads when given.
export async function play(where, origin, query, { existing, before, downloads } = {}) {
  const page = existing || await where.newPage();
  if (!existing) {
    page.errors = [];
    page.dialogs = [];
    page.console = [];
    page.on("pageerror", (error) => page.errors.push(String(error)));
    page.on("console", (message) => page.console.push(message.text()));
    page.on("dialog", (dialog) => {
      page.dialogs.push(dialog.type());
      dialog.accept();
    });
    if (downloads) {
      const session = await page.createCDPSession();
      await session.send("Browser.setDownloadBehavior",
                         { behavior: "allow", downloadPath: downloads });
    }
    if (before)
      await before(page);
  }
  await page.goto(origin + query, { timeout: kPageMs });
  await page.waitForFunction(() => ["playing", "failed", "ended"]
                                      .includes(document.body.dataset.state),
                             { timeout: kPageMs });
  return page;
}

export const town = (page) => page.evaluate(() => {
  const t = window.tolvara.town;
  return { source: t.source, linkError: t.linkError, saves: t.saves, mines: t.mines,
           failures: t.failures, version: t.version, otherSaves: t.otherSaves,
           message: t.message, link: t.link, unsavedKept: t.unsavedKept,
           lastSaveMs: t.lastSaveMs, offers: t.offers() };
});
export const levelFile = async (page, storey) =>
  Buffer.from(await page.evaluate((n) => Array.from(window.tolvara.town.levelFile(n)), storey));
export const unsavedEdits = (page) =>
  page.evaluate(() => Module.ccall("TolvaraHasUnsavedEdits", "number", [], []) === 1);
// A click on one of the page's controls (in the page: the pointer may be the
// canvas's, locked).
export const click = (page, selector) => page.$eval(selector, (element) => element.click());
// Waits until test(town) holds (false after the page's wait).
export async function until(page, test) {
  for (let waited = 0; waited < kPageMs; waited += 50) {
    if (test(await town(page)))
      return true;
    await sleep(50);
  }
  return false;
}

// Ctrl+S, and the town's state once the store has answered (a save, a
// .mine or a failure more than before); with the milliseconds it took.
export async function save(page) {
  await page.bringToFront(); // a hidden tab's game runs no cycles
  const before = await town(page);
  const answered = (t) => t.saves + t.mines + t.failures > before.saves + before.mines +
                          before.failures;
  const started = Date.now();
  await page.evaluate(() => window.tolvara.pressKey("CtrlS"));
  await until(page, answered);
  const after = await town(page);
  after.fromCtrlSMs = Date.now() - started;
  return after;
}

// Runs work(context) in a browser context of its own (a fresh profile); a
// case that throws fails, and the next one runs.
export async function inFreshProfile(browser, name, work) {
  const context = await browser.createBrowserContext();
  try {
    await work(context);
  } catch (error) {
    check(name + ": the case ended early", false, String(error && error.stack || error));
  } finally {
    await context.close().catch(() => {});
  }
}
