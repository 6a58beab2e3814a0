// The game played in the page, in headless Chromium: Aceptar brings the first
// frame and the game window's title; the start view matches the desktop's
// picture of it (drawn here and now by tolvara_screenshot, off-screen, from
// the same Data); W held walks north at 12.5 units a second, by the viewer's
// place and by the minimap's red arrow; a scripted controller's left stick
// pushed forward walks the same way; the mouse, once a click on the canvas
// has taken it, turns 1 degree for 10 pixels; a still picture presents no frames; Escape ends the
// game. Prints figures (FIGURE lines) for the size of the site, the time to
// the first frame, frames a second walking and the processor time standing
// still; none of them is asserted.
//
//   node play_test.mjs SITE_DIR DATA_DIR [TOLVARA_SCREENSHOT]
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { check, compareWithDesktop, frames, sleep, startRun, state, untilStill, viewer }
  from "./harness.mjs";

const [siteDir, dataDir, screenshotTool] = process.argv.slice(2);
const kWholeRunMs = 120000; // the whole run, whatever hangs
const kPageMs = 20000;      // one page to settle
const kTitle = "Tolvara v0.1 BETA by tolvara@example.org";
const kWalkSpeed = 12.5;    // units a second, walking
const kCreditRows = 28;     // the credit line's rows at the top, left out of the comparison

const { origin, browser, finish } = await startRun(siteDir, kWholeRunMs);


// Opens the page (setup runs before its scripts, e.g. a scripted gamepad),
// and, unless the query skips the form, clicks Aceptar. Waits for the first
// frame.
async function play(query, setup) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  if (setup)
    await page.evaluateOnNewDocument(setup);
  await page.goto(origin + query, { timeout: kPageMs });
  await page.waitForFunction(() => document.body.dataset.state !== "loading",
                             { timeout: kPageMs });
  if ((await state(page)) === "ready")
    await page.click("#accept");
  await page.waitForFunction(() => ["playing", "failed", "ended"]
                                      .includes(document.body.dataset.state),
                             { timeout: kPageMs });
  return { page, errors };
}

// The minimap's red arrow in a frame read back (RGB, bottom-up): the centre
// of its red pixels in the top-left 245 x 245, in pixels from the top left.
function arrowAt(frame) {
  let sx = 0, sy = 0, n = 0;
  for (let y = 0; y < 245; ++y)
    for (let x = 0; x < 245; ++x) {
      const at = ((frame.height - 1 - y) * frame.width + x) * 3;
      const [r, g, b] = [frame.rgb[at], frame.rgb[at + 1], frame.rgb[at + 2]];
      if (r > 230 && g < 40 && b < 40) { // the arrow's pure red, not a brick's
        sx += x;
        sy += y;
        ++n;
      }
    }
  return n === 0 ? null : { x: sx / n, y: sy / n };
}

// With TOLVARA_WEB_DUMP=DIR, a frame read back is kept there as NAME.ppm.
function dump(frame, name) {
  const dir = process.env.TOLVARA_WEB_DUMP;
  if (!dir || !frame)
    return;
  const rows = [];
  for (let y = frame.height - 1; y >= 0; --y)
    rows.push(Buffer.from(frame.rgb.slice(y * frame.width * 3, (y + 1) * frame.width * 3)));
  fs.writeFileSync(path.join(dir, name + ".ppm"),
                   Buffer.concat([Buffer.from("P6 " + frame.width + " " + frame.height + " 255\n"),
                                  ...rows]));
}


// Holds a key for about ms; returns how far the viewer went (x, z), how long
// it was held by the page's clock, and the frames presented meanwhile.
async function hold(page, code, ms) {
  const from = await viewer(page);
  const framesBefore = await frames(page);
  const t0 = await page.evaluate(() => performance.now());
  await page.keyboard.down(code);
  await sleep(ms);
  await page.keyboard.up(code);
  const t1 = await page.evaluate(() => performance.now());
  await untilStill(page);
  const to = await viewer(page);
  return { dx: to.x - from.x, dz: to.z - from.z, seconds: (t1 - t0) / 1000,
           frames: (await frames(page)) - framesBefore };
}

try {
  // The size of what a host serves, gzipped as it would be sent.
  {
    let total = 0;
    for (const name of fs.readdirSync(siteDir))
      total += zlib.gzipSync(fs.readFileSync(path.join(siteDir, name)), { level: 9 }).length;
    console.log("FIGURE site gzipped " + (total / 1048576).toFixed(2) + " MB");
    check("the site, sounds and all, is at most 1.5 MB gzipped", total <= 1.5 * 1048576,
          (total / 1048576).toFixed(2) + " MB");
  }

  // Aceptar: the first frame, the title, the start view.
  {
    const { page, errors } = await play("");
    check("Aceptar: the game's first frame is on the canvas", (await state(page)) === "playing",
          await page.evaluate(() => document.getElementById("status").textContent));
    check("the page's title is the game window's", (await page.title()) === kTitle,
          await page.title());
    const timing = await page.evaluate(() => ({ ready: window.tolvara.readyAfterMs,
                                                first: window.tolvara.firstFrameMs }));
    console.log("FIGURE page ready after " + timing.ready + " ms");
    console.log("FIGURE first frame " + timing.first + " ms after Aceptar");

    if (screenshotTool && fs.existsSync(screenshotTool)) {
      // The desktop's picture of the same view, drawn off-screen now by
      // Mesa's llvmpipe. SwiftShader rounds edges and texture coordinates a
      // little differently, and the textures are minified without their
      // mipmaps (GL_LINEAR), so at the floor's and the walls' grazing angles
      // that picks other texels: 96 % of the pixels come within 8 levels, on
      // average within 2, about what a turn of 0.01 degrees does on one
      // rasteriser. A wrong view, texture or projection is far off both; the
      // same page drawn by llvmpipe is held to the desktop's picture closely
      // in view_test.mjs.
      const result = await compareWithDesktop(page, screenshotTool, dataDir, kCreditRows);
      check("the start view at 640 x 480 on SwiftShader is the desktop's: >= 95 % of pixels " +
            "within 8 levels, on average within 3",
            result.share !== undefined && result.share >= 0.95 && result.mean <= 3,
            result.error || (100 * result.share).toFixed(2) + " %, mean " +
                            result.mean.toFixed(2));
      if (result.share !== undefined)
        console.log("FIGURE start view on SwiftShader: " + (100 * result.share).toFixed(2) +
                    " % of pixels within 8 levels of the desktop's, mean difference " +
                    result.mean.toFixed(2) + " levels");
    } else {
      console.log("NOTE no tolvara_screenshot: the start view is not compared");
    }

    // Standing still: no frames, and next to no processor time.
    await untilStill(page);
    const still0 = await frames(page);
    const metrics0 = await page.metrics();
    await sleep(5000);
    const still1 = await frames(page);
    const metrics1 = await page.metrics();
    check("standing still presents no frames", still1 === still0,
          (still1 - still0) + " frames in 5 s");
    console.log("FIGURE standing still 5 s: " + (still1 - still0) + " frames, " +
                Math.round((metrics1.TaskDuration - metrics0.TaskDuration) * 1000) +
                " ms of the page's tasks");

    // W held: north, up the minimap, 12.5 units a second.
    const frameBefore = await page.evaluate(() => window.tolvara.readFrame());
    dump(frameBefore, "start");
    const arrowBefore = arrowAt(frameBefore);
    const walk = await hold(page, "KeyW", 2000);
    const frameAfter = await page.evaluate(() => window.tolvara.readFrame());
    dump(frameAfter, "walked");
    const arrowAfter = arrowAt(frameAfter);
    const speed = -walk.dz / walk.seconds;
    check("W held walks north at 12.5 units a second",
          Math.abs(walk.dx) < 0.5 && Math.abs(speed - kWalkSpeed) < 0.15 * kWalkSpeed,
          JSON.stringify(walk) + " speed " + speed.toFixed(2));
    const arrowUp = arrowBefore && arrowAfter ? arrowBefore.y - arrowAfter.y : NaN;
    check("... and the minimap's arrow moved up by as much",
          arrowBefore && arrowAfter && Math.abs(arrowAfter.x - arrowBefore.x) < 1.5 &&
          Math.abs(arrowUp + walk.dz) < 2,
          JSON.stringify({ arrowBefore, arrowAfter, dz: walk.dz }));
    console.log("FIGURE walking at 640x480: " + (walk.frames / walk.seconds).toFixed(1) +
                " frames a second");

    // The mouse, once a click on the canvas has taken it: 10 pixels a
    // degree, to the right. The first movement after the click is dropped
    // (Chromium's may be the jump to where the lock holds the pointer).
    const yaw0 = (await viewer(page)).yaw;
    const box = await (await page.$("#canvas")).boundingBox();
    await page.mouse.click(box.x + 100, box.y + 200);
    await page.waitForFunction(() => document.pointerLockElement !== null, { timeout: 3000 })
      .catch(() => {});
    await page.mouse.move(box.x + 101, box.y + 200);
    await untilStill(page);
    const yaw1 = (await viewer(page)).yaw;
    await page.mouse.move(box.x + 300, box.y + 200, { steps: 10 });
    await untilStill(page);
    const turned = ((await viewer(page)).yaw - yaw1 + 540) % 360 - 180;
    check("the mouse moved 200 pixels right turns 20 degrees right",
          Math.abs(Math.abs(turned) - 20) < 0.5, "turned " + turned + " from " + yaw0);

    // Escape leaves the game.
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => document.body.dataset.state !== "playing",
                               { timeout: kPageMs }).catch(() => {});
    check("Escape ends the game", (await state(page)) === "ended" &&
          !(await page.evaluate(() => window.tolvara.running())),
          await state(page));
    check("no script errors", errors.length === 0, errors.join("; "));
    await page.close();
  }

  // A controller (the Gamepad API, scripted): the left stick forward walks north.
  {
    const { page, errors } = await play("?play", () => {
      const pad = {
        id: "scripted pad", index: 0, connected: true, mapping: "standard", timestamp: 0,
        axes: [0, 0, 0, 0],
        buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
      };
      window.scriptedPad = pad;
      navigator.getGamepads = () => [pad, null, null, null];
    });
    check("?play with a controller: the first frame", (await state(page)) === "playing");
    await untilStill(page);
    const from = await viewer(page);
    const t0 = await page.evaluate(() => performance.now());
    await page.evaluate(() => { window.scriptedPad.axes[1] = -1; });
    await sleep(2000);
    await page.evaluate(() => { window.scriptedPad.axes[1] = 0; });
    const t1 = await page.evaluate(() => performance.now());
    await untilStill(page);
    const to = await viewer(page);
    const seconds = (t1 - t0) / 1000;
    const speed = (from.z - to.z) / seconds;
    // The idle loop looks at the controller every 100 ms: up to that is lost.
    check("the left stick forward walks north at about 12.5 units a second",
          Math.abs(to.x - from.x) < 0.5 && speed > 0.8 * kWalkSpeed &&
          speed < 1.1 * kWalkSpeed,
          JSON.stringify({ from, to, seconds, speed }));
    const still0 = await frames(page);
    await sleep(2000);
    check("the stick back at rest: no frames", (await frames(page)) === still0);
    check("no script errors with the controller", errors.length === 0, errors.join("; "));
    await page.close();
  }
} catch (error) {
  check("the run ended early", false, String(error && error.stack ? error.stack : error));
} finally {
  await finish();
}
