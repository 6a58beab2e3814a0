// The page's side of the two-player test (tests/e2e/two_players_e2e.sh): the
// page in headless Chromium joins the town the desktop plays, sees the
// desktop's piece, places one of its own, and hands its level files over.
// It and the script speak through files in WORK: page-ready, then
// desk-placed (from the script), page-placed ("FILE COLUMN ROW LETTER"),
// then page-Level.dat and page-Level2.dat once the page sees the desktop's
// piece and its own.
//
//   node two_players_page.mjs SITE_DIR WORK JOIN   (TOLVARA_SITE_PORT: the site's port)
import fs from "node:fs";
import path from "node:path";
import { check, kF2, pressKey, sleep, startRun } from "./harness.mjs";

const [siteDir, work, join] = process.argv.slice(2);
const kWholeRunMs = 150000;
const kPageMs = 20000;
const kSeenWithinMs = 10000; // a check's patience; the figure is what counts

const { origin, browser, finish } = await startRun(siteDir, kWholeRunMs);
const page = await browser.newPage();
const errors = [];
page.on("pageerror", (error) => errors.push(String(error)));

const levels = () => page.evaluate(() => [0, 1].map((n) =>
  Array.from(window.tolvara.town.levelFile(n))));
const text = (bytes) => Buffer.from(bytes).toString("latin1").split("\n");
const waitForFile = async (name, ms) => {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (fs.existsSync(path.join(work, name)))
      return true;
    await sleep(20);
  }
  return false;
};
const cellOf = (bytes, column, row) => text(bytes)[row - 1][column - 1];

try {
  await page.goto(origin + "?play&join=" + encodeURIComponent(join), { timeout: kPageMs });
  await page.waitForFunction(() => window.tolvara.together &&
                             window.tolvara.together.state === "joined", { timeout: kPageMs });
  check("the page joins the desktop's town", true);
  const start = await levels();
  fs.writeFileSync(path.join(work, "page-ready"), "");

  // The desktop's piece at (40, 17).
  check("the desktop places its piece", await waitForFile("desk-placed", 60000));
  const placedAt = fs.statSync(path.join(work, "desk-placed")).mtimeMs;
  let seenAfter = null;
  for (const end = Date.now() + kSeenWithinMs; Date.now() < end && seenAfter === null;) {
    if (cellOf((await levels())[0], 40, 17) !== cellOf(start[0], 40, 17))
      seenAfter = Date.now() - placedAt;
    else
      await sleep(10);
  }
  console.log("FIGURE the page saw the desktop's piece " + seenAfter + " ms after it was placed");
  check("the page sees the desktop's piece", seenAfter !== null);

  // The page's own piece, where a tap low on the left lands.
  const before = await levels();
  await pressKey(page, ...kF2);
  await sleep(300);
  const aimed = await page.evaluate(() => Module.ccall("TolvaraTouchPlaceAt", "number",
                                                       ["number", "number"], [0.3, 0.85]));
  let placed = null;
  for (const end = Date.now() + kSeenWithinMs; Date.now() < end && placed === null;) {
    const now = await levels();
    for (const n of [0, 1])
      for (let row = 1; row <= 40 && placed === null; row++)
        for (let column = 1; column <= 40 && placed === null; column++)
          if (cellOf(now[n], column, row) !== cellOf(before[n], column, row))
            placed = [n + 1, column, row, cellOf(now[n], column, row)];
    if (placed === null)
      await sleep(20);
  }
  check("the page places a piece", aimed === 1 && placed !== null, JSON.stringify(placed));
  if (placed !== null)
    fs.writeFileSync(path.join(work, "page-placed"), placed.join(" ") + "\n");

  // Both pieces in the page's town once the server has the page's: its files.
  await page.waitForFunction(() => window.tolvara.together.inSharedTown() &&
    Module.ccall("TolvaraSharedPendingSize", "number", [], []) === 0 &&
    Module.ccall("TolvaraSharedPending", "number", [], []) === 0, { timeout: kPageMs })
    .catch(() => {});
  const last = await levels();
  fs.writeFileSync(path.join(work, "page-Level.dat"), Buffer.from(last[0]));
  fs.writeFileSync(path.join(work, "page-Level2.dat"), Buffer.from(last[1]));
  check("no error thrown", errors.length === 0, errors.join("; "));
} catch (error) {
  check("the page's side ran", false, String(error));
}
await finish();
