// The start view in the page drawn by the desktop pictures' own rasteriser:
// Chromium's WebGL through ANGLE on Mesa's llvmpipe (EGL), against the
// desktop's picture of the same view drawn now by tolvara_screenshot on
// llvmpipe off-screen. With the rasterisers alike, what is left to differ is
// what the page itself does: its view, projection, textures (a JPEG decoder of
// its own), context and read-back. Where Chromium cannot draw with llvmpipe
// the comparison is skipped, saying so (SwiftShader's is in play_test.mjs).
//
//   node view_test.mjs SITE_DIR DATA_DIR TOLVARA_SCREENSHOT
import fs from "node:fs";
import { check, compareWithDesktop, startRun, webglRenderer } from "./harness.mjs";

const [siteDir, dataDir, screenshotTool] = process.argv.slice(2);
const kWholeRunMs = 60000;  // the whole run, whatever hangs
const kPageMs = 20000;      // one page to settle
const kCreditRows = 28;     // the credit line's rows at the top, left out of the comparison

if (!screenshotTool || !fs.existsSync(screenshotTool)) {
  console.log("NOTE no tolvara_screenshot: the start view is not compared");
  process.exit(0);
}
const { origin, browser, finish } = await startRun(siteDir, kWholeRunMs, "llvmpipe");
try {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.goto(origin + "?play&size=640x480", { timeout: kPageMs });
  const renderer = await webglRenderer(page);
  if (!renderer.includes("llvmpipe")) {
    console.log("NOTE Chromium draws WebGL with " + renderer +
                ", not llvmpipe: the start view is not compared here");
  } else {
    await page.waitForFunction(() => ["playing", "failed", "ended"]
                                        .includes(document.body.dataset.state),
                               { timeout: kPageMs });
    check("?play: the game's first frame is on the canvas (llvmpipe)",
          (await page.evaluate(() => document.body.dataset.state)) === "playing",
          await page.evaluate(() => document.getElementById("status").textContent));
    // A turn of 0.003 degrees on one rasteriser leaves 99 % within 8 levels
    // but a mean of 0.6; the page draws within 0.1.
    const result = await compareWithDesktop(page, screenshotTool, dataDir, kCreditRows);
    check("the start view at 640 x 480 on llvmpipe is the desktop's: >= 97 % of pixels " +
          "within 8 levels, on average within 0.5",
          result.share !== undefined && result.share >= 0.97 && result.mean <= 0.5,
          result.error || (100 * result.share).toFixed(2) + " %, mean " + result.mean.toFixed(2));
    if (result.share !== undefined)
      console.log("FIGURE start view on llvmpipe: " + (100 * result.share).toFixed(2) +
                  " % of pixels within 8 levels of the desktop's, mean difference " +
                  result.mean.toFixed(2) + " levels");
    check("no script errors on llvmpipe", errors.length === 0, errors.join("; "));
  }
} catch (error) {
  check("the start view on llvmpipe runs to the end", false, String(error));
}
await finish();
