// The page when drawing fails, as a player would meet it: a browser without
// WebGL gets the reason on the page and no game; a drawing context the
// browser takes away in the middle of play is said on the page, and the edits
// made before it can still be saved with Ctrl+S and are there after a
// reload.
//
//   node faults_test.mjs SITE_DIR DATA_DIR no-webgl|lost
import fs from "node:fs";
import path from "node:path";
import { aimEditModeAhead, check, kEnter, pressKey as press, sleep, startRun, state }
  from "./harness.mjs";

const [siteDir, dataDir, fault] = process.argv.slice(2);
const kWholeRunMs = 100000; // each run, whatever hangs
const kPageMs = 20000;      // one page to settle, or one wait for the game
const settle = () => sleep(300);

const status = (page) => page.evaluate(() => document.getElementById("status").textContent);

async function open(browser, origin, query) {
  const page = await browser.newPage();
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(String(error)));
  await page.goto(origin + query, { timeout: kPageMs });
  await page.waitForFunction(() => ["playing", "failed", "ended"]
                                      .includes(document.body.dataset.state),
                             { timeout: kPageMs });
  return page;
}

// ---- No WebGL at all -------------------------------------------------------
async function withoutWebGL() {
  const { origin, browser, finish } = await startRun(siteDir, kWholeRunMs, "none");
  try {
    const page = await open(browser, origin, "?play");
    const said = await status(page);
    check("without WebGL the game does not start and the page says why",
          (await state(page)) === "failed" && /WebGL/.test(said) && /could not start/.test(said),
          (await state(page)) + ": " + said);
    check("without WebGL no script error", page.errors.length === 0, page.errors.join("; "));
  } catch (error) {
    check("the run finished", false, String(error && error.stack || error));
  }
  await finish();
}

// ---- The drawing context lost in the middle of play -------------------------
async function drawingLost() {
  const { origin, browser, finish } = await startRun(siteDir, kWholeRunMs);
  try {
    const shipped = fs.readFileSync(path.join(dataDir, "Level.dat"));
    let page = await open(browser, origin, "?play");
    // Edit mode aimed at the ground ahead, and a wall placed there.
    await aimEditModeAhead(page);
    await press(page, ...kEnter);
    await settle();
    const edited = await page.evaluate(() => Module.ccall("TolvaraHasUnsavedEdits", "number",
                                                          [], []));
    check("a wall is placed before the drawing goes", edited === 1);

    const lost = await page.evaluate(() => {
      const gl = document.getElementById("canvas").getContext("webgl");
      const extension = gl && gl.getExtension("WEBGL_lose_context");
      if (!extension)
        return false;
      extension.loseContext();
      return true;
    });
    await page.waitForFunction(() => window.tolvara.drawingLost, { timeout: kPageMs })
      .catch(() => {});
    const said = await status(page);
    check("the lost drawing is said on the page, with what to do",
          lost && /context lost/.test(said) && /Ctrl\+S/.test(said), lost + ": " + said);

    // The game goes on unseen: the mouse and keys still act, Ctrl+S saves.
    await page.keyboard.down("KeyW");
    await sleep(400);
    await page.keyboard.up("KeyW");
    await page.evaluate(() => window.tolvara.pressKey("CtrlS"));
    await page.waitForFunction(() => window.tolvara.town.saves >= 1, { timeout: kPageMs })
      .catch(() => {});
    check("after the drawing is lost the game still runs and Ctrl+S saves",
          (await state(page)) === "playing" &&
            (await page.evaluate(() => window.tolvara.town.saves)) >= 1,
          (await state(page)) + ", " + (await page.evaluate(() => window.tolvara.town.message)));
    check("no script error while the drawing is lost", page.errors.length === 0,
          page.errors.join("; "));

    // A reload draws again and opens the saved town with the wall.
    await page.close();
    page = await open(browser, origin, "?play");
    const saved = Buffer.from(
      await page.evaluate(() => Array.from(window.tolvara.town.levelFile(0))));
    const changed = [];
    for (let i = 0; i < saved.length; i++)
      if (saved[i] !== shipped[i])
        changed.push(i);
    const after = await page.evaluate(() => ({ lost: window.tolvara.drawingLost,
                                               source: window.tolvara.town.source }));
    check("after a reload the page draws again and the saved town has the wall",
          (await state(page)) === "playing" && !after.lost && after.source === "saved" &&
            changed.length === 1,
          JSON.stringify(after) + ", changed bytes " + changed.join(" "));
  } catch (error) {
    check("the run finished", false, String(error && error.stack || error));
  }
  await finish();
}

if (fault === "no-webgl")
  await withoutWebGL();
else if (fault === "lost")
  await drawingLost();
else {
  console.log("usage: node faults_test.mjs SITE_DIR DATA_DIR no-webgl|lost");
  process.exit(2);
}
