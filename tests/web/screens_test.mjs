// The page on other screens, in headless Chromium: a phone (touch, a pixel
// ratio of 2.6, landscape and portrait, emulated through the DevTools
// protocol, touches sent through it too) and desktop windows of any size.
// The phone's page does not scroll; a drag on the right half turns the way
// E does, by 0.3 degrees a CSS pixel; the stick walks the way W does, never
// faster; a stick held still draws nothing; a tap in edit mode places; the
// picture is the screen's own pixels and follows a rotation. On the desktop:
// ?size=fit follows a resize; the keys reach the game after a toolbar
// button; the click that takes the mouse places nothing and a mouse not
// held turns nothing; F1 shows the keys from the game's table; after one
// visit the page plays with the network off. Prints frames a second at a
// phone's size.
//
//   node screens_test.mjs SITE_DIR DATA_DIR
import { check, frames, kF2, kPhone, openPhone, pressKey, sleep, startRun, untilStill, viewer }
  from "./harness.mjs";

const [siteDir] = process.argv.slice(2);
const kWholeRunMs = 140000;
const kPageMs = 20000;
const kWalkSpeed = 12.5; // units a second, walking

const { origin, browser, finish } = await startRun(siteDir, kWholeRunMs);
const unsaved = (page) => page.evaluate(() => Module.ccall("TolvaraHasUnsavedEdits", "number",
                                                           [], []));
const turnOf = (from, to) => ((to.yaw - from.yaw + 540) % 360) - 180;


async function open(query, viewport) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  if (viewport)
    await page.setViewport(viewport);
  await page.goto(origin + query, { timeout: kPageMs });
  await page.waitForFunction(() => ["playing", "failed", "ended", "ready"]
                                      .includes(document.body.dataset.state),
                             { timeout: kPageMs });
  return { page, errors };
}

const canvasBox = (page) => page.evaluate(() => {
  const canvas = document.getElementById("canvas");
  const box = canvas.getBoundingClientRect();
  return { x: box.left, y: box.top, width: box.width, height: box.height,
           drawWidth: canvas.width, drawHeight: canvas.height,
           ratio: window.devicePixelRatio };
});
const scrolls = (page) => page.evaluate(() => {
  const root = document.scrollingElement;
  return { x: window.scrollX, y: window.scrollY, over: root.scrollHeight - window.innerHeight,
           across: root.scrollWidth - window.innerWidth };
});

// A phone's page in landscape, its Aceptar touched: { page, errors, touch }.
const phone = () => openPhone(browser, origin, kPhone);

try {
  // A phone in landscape: the picture at its own pixels, walking, looking and
  // building by touch.
  {
    const { page, errors, touch } = await phone();
    const fitted = await page.evaluate(() => window.tolvara.settings &&
                                             window.tolvara.settings.fit);
    check("a phone plays, fitting its window", fitted === true &&
          (await page.evaluate(() => document.body.dataset.state)) === "playing",
          String(fitted));
    let box = await canvasBox(page);
    const pixels = box.drawWidth * box.drawHeight;
    check("the picture is the screen's own pixels (capped near 1920 x 1080)",
          pixels <= 1920 * 1080 && pixels > 0.9 * 1920 * 1080 &&
          Math.abs(box.drawWidth / box.drawHeight - box.width / box.height) < 0.01,
          JSON.stringify(box));
    await untilStill(page);

    // W held, then the stick where the left thumb lands pushed all the way
    // forward: the same way, the stick at most at W's speed.
    const walked = async (press, release) => {
      const from = await viewer(page);
      const t0 = await page.evaluate(() => performance.now());
      await press();
      await sleep(1500);
      await release();
      const t1 = await page.evaluate(() => performance.now());
      await untilStill(page);
      const to = await viewer(page);
      const seconds = (t1 - t0) / 1000;
      return { seconds, speed: Math.hypot(to.x - from.x, to.z - from.z) / seconds,
               heading: Math.atan2(to.x - from.x, from.z - to.z) * 180 / Math.PI };
    };
    const byW = await walked(() => page.keyboard.down("KeyW"), () => page.keyboard.up("KeyW"));
    const stickAt = { x: box.x + box.width * 0.2, y: box.y + box.height * 0.6, id: 2 };
    const f0 = await frames(page);
    const byStick = await walked(async () => {
      await touch.start(stickAt);
      await touch.move({ ...stickAt, y: stickAt.y - 80 });
    }, () => touch.end());
    const seconds = byStick.seconds;
    const stickFrames = (await frames(page)) - f0;
    // Timed from outside, a hold may lose or gain the step of a frame at each
    // end; on a slow machine W's own figure comes out low. So the stick's
    // speed is held to the game's walking speed, give or take a frame's step
    // at each end, and to most of W's measured speed.
    const frameSeconds = stickFrames > 0 ? seconds / stickFrames : seconds;
    const fastest = kWalkSpeed * (1 + 2 * frameSeconds / seconds) * 1.02;
    check("the stick pushed forward walks the way W does, at most at W's speed",
          Math.abs(byStick.heading - byW.heading) < 1 && byStick.speed > 0.8 * byW.speed &&
          byStick.speed <= fastest, JSON.stringify({ byW, byStick, fastest }));
    // W's own speed, timed from outside the page, is a figure here (a loaded
    // machine stretches it); the game's walking speed is held by its unit tests.
    console.log("FIGURE W walks " + byW.speed.toFixed(1) + " units a second (the game's " +
                kWalkSpeed + "), the stick pushed all the way " +
                (byStick.speed / byW.speed).toFixed(2) + " times as fast");
    console.log("FIGURE walking by touch at " + box.drawWidth + "x" + box.drawHeight +
                " (a phone, 844 x 390 at 2.6): " +
                (stickFrames / seconds).toFixed(1) + " frames a second");

    let from, to;
    // A stick held inside its dead zone: still, and no frames.
    await touch.start(stickAt);
    await touch.move({ ...stickAt, x: stickAt.x + 5 });
    await sleep(300);
    const held0 = await frames(page);
    from = await viewer(page);
    await sleep(1500);
    const held1 = await frames(page);
    to = await viewer(page);
    await touch.end();
    check("a stick held in its dead zone: no step and no frames",
          held1 === held0 && to.x === from.x && to.z === from.z, (held1 - held0) + " frames");

    // E turns right; a drag right on the right half turns right as well, 0.3
    // degrees a CSS pixel.
    from = await viewer(page);
    await page.keyboard.down("KeyE");
    await sleep(500);
    await page.keyboard.up("KeyE");
    await untilStill(page);
    const byE = turnOf(from, await viewer(page));
    from = await viewer(page);
    const lookAt = { x: box.x + box.width * 0.6, y: box.y + box.height * 0.5, id: 3 };
    await touch.drag(lookAt, { ...lookAt, x: lookAt.x + 100 }, 10);
    await untilStill(page);
    const byDrag = turnOf(from, await viewer(page));
    check("a drag right on the right half turns the way E does, 30 degrees for 100 px",
          Math.sign(byDrag) === Math.sign(byE) && byE !== 0 && Math.abs(byDrag - 30) < 1,
          JSON.stringify({ byE, byDrag }));
    const scrolled = await scrolls(page);
    check("the page does not scroll, before or after the touches",
          scrolled.x === 0 && scrolled.y === 0 && scrolled.over <= 0 && scrolled.across <= 0,
          JSON.stringify(scrolled));

    // Portrait: the hint to turn the phone, and the picture follows.
    await page.emulate({ userAgent: await browser.userAgent(),
                         viewport: { ...kPhone, width: 390, height: 844, isLandscape: false } });
    await sleep(800);
    box = await canvasBox(page);
    const hint = await page.evaluate(() =>
      getComputedStyle(document.getElementById("turn-hint")).display !== "none");
    check("portrait: the hint to turn the phone, and the picture follows, taller than wide",
          hint && box.drawHeight > box.drawWidth &&
          (await page.evaluate(() => document.body.dataset.state)) === "playing",
          JSON.stringify({ hint, box }));
    check("no script errors on the phone", errors.length === 0, errors.join("; "));
    await page.close();
  }

  // Building by touch on a phone, from the start view.
  {
    const { page, errors, touch } = await phone();
    const box = await canvasBox(page);
    await untilStill(page);
    // Edit mode by its button, then a tap on the ground two cells ahead places.
    const edit = await (await page.$('#touch-controls [data-touch="F2"]')).boundingBox();
    await touch.tap({ x: edit.x + edit.width / 2, y: edit.y + edit.height / 2, id: 4 });
    await page.waitForFunction(() => Module.ccall("TolvaraEditModeOn", "number", [], []) === 1,
                               { timeout: 5000 }).catch(() => {});
    const editOn = await page.evaluate(() => Module.ccall("TolvaraEditModeOn", "number", [], []));
    const before = await unsaved(page);
    await touch.tap({ x: box.x + box.width * 0.55, y: box.y + box.height * 0.8, id: 5 });
    await sleep(500);
    check("in edit mode a tap on the ground places a piece",
          editOn === 1 && before === 0 && (await unsaved(page)) === 1,
          JSON.stringify({ editOn, before, after: await unsaved(page),
                           line: await page.evaluate(() => document.getElementById("town-status")
                             .textContent) }));

    // The Undo button takes it back, the Edit button leaves edit mode.
    for (const [what, id] of [["CtrlZ", 6], ["F2", 7]]) {
      const button = await (await page.$('#touch-controls [data-touch="' + what + '"]'))
        .boundingBox();
      await touch.tap({ x: button.x + button.width / 2, y: button.y + button.height / 2, id });
    }
    await sleep(400);
    check("the Undo and Edit buttons: nothing unsaved, edit mode off",
          (await unsaved(page)) === 0 &&
          (await page.evaluate(() => Module.ccall("TolvaraEditModeOn", "number", [], []))) === 0);
    await untilStill(page);

    check("no script errors building by touch", errors.length === 0, errors.join("; "));
    await page.close();
  }

  // The desktop: ?size=fit follows the window.
  {
    const { page, errors } = await open("?play&size=fit", { width: 1000, height: 700 });
    const first = await canvasBox(page);
    await page.setViewport({ width: 700, height: 500 });
    await sleep(600);
    const second = await canvasBox(page);
    const fits = (b, w, h) => b.drawWidth === Math.round(b.width) && b.width === w &&
                              b.y + b.height <= h + 0.5;
    check("size=fit fills the window and follows a resize",
          fits(first, 1000, 700) && fits(second, 700, 500) && second.drawHeight < first.drawHeight,
          JSON.stringify({ first, second }));
    const scrolled = await scrolls(page);
    check("... and the page does not scroll", scrolled.over <= 0 && scrolled.across <= 0,
          JSON.stringify(scrolled));
    check("no script errors fitting", errors.length === 0, errors.join("; "));
    await page.close();
  }

  // Mouse and focus on the desktop.
  {
    const { page, errors } = await open("?play");
    await untilStill(page);
    // The mouse freed (Esc's way): moved over the canvas with no button held,
    // it turns nothing.
    await page.evaluate(() => document.exitPointerLock());
    await sleep(200);
    const box = await canvasBox(page);
    let from = await viewer(page);
    await page.mouse.move(box.x + 50, box.y + 50);
    await page.mouse.move(box.x + 400, box.y + 300, { steps: 10 });
    await untilStill(page);
    let to = await viewer(page);
    check("a mouse moved over the canvas with no button held turns nothing",
          to.yaw === from.yaw && to.pitch === from.pitch, JSON.stringify({ from, to }));
    // A toolbar button used: W still walks.
    await page.click("#town-share");
    await page.click("#help-button");
    await page.click("#help-close");
    from = await viewer(page);
    await page.keyboard.down("KeyW");
    await sleep(600);
    await page.keyboard.up("KeyW");
    await untilStill(page);
    to = await viewer(page);
    check("after the toolbar's buttons W still walks", from.z - to.z > 2,
          JSON.stringify({ from, to, focus: await page.evaluate(() =>
            document.activeElement && document.activeElement.id) }));
    // The click that takes the mouse places nothing.
    await pressKey(page, ...kF2);
    await page.mouse.click(box.x + 320, box.y + 400);
    await sleep(400);
    check("in edit mode the click that takes the mouse places nothing",
          (await unsaved(page)) === 0);
    check("the line says how to look around and free the mouse",
          (await page.$eval("#mouse-hint", (e) => e.textContent)).includes("Esc frees the mouse"));
    // F1: the controls, from the game's table, touch included.
    await page.keyboard.press("F1");
    const help = await page.evaluate(() => ({
      shown: !document.getElementById("help").hidden,
      text: document.getElementById("help").textContent,
      buttons: [...document.querySelectorAll("#touch-buttons button")].map((b) => b.textContent),
    }));
    const missing = ["W or Up", "walk forward", "F2", "Ctrl+S", "Ctrl+Z", "Tab", "Delete",
                     "Left stick", "Left thumb", "Drag on the right half", "F1",
                     ...help.buttons.map((name) => name + " button")]
      .filter((words) => !help.text.includes(words));
    check("F1 shows every control, edit mode's and the touch screen's too",
          help.shown && missing.length === 0, "missing " + missing.join(", "));
    await page.keyboard.press("F1");
    check("F1 again hides them", await page.evaluate(() =>
      document.getElementById("help").hidden));
    // Escape ends it; "Play again" plays again.
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => document.body.dataset.state === "ended",
                               { timeout: kPageMs }).catch(() => {});
    await page.click("#play-again");
    await page.waitForFunction(() => document.body.dataset.state === "playing",
                               { timeout: kPageMs }).catch(() => {});
    check("after the end, Play again plays again",
          (await page.evaluate(() => document.body.dataset.state)) === "playing");
    check("no script errors with the mouse", errors.length === 0, errors.join("; "));
    await page.close();
  }

  // With the network off, after one visit: the page plays.
  {
    const { page, errors } = await open("?play");
    const kept = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      return Boolean(registration.active);
    });
    await page.setOfflineMode(true);
    await page.reload({ timeout: kPageMs }).catch(() => {});
    await page.waitForFunction(() => ["playing", "failed"].includes(document.body.dataset.state),
                               { timeout: kPageMs }).catch(() => {});
    const state = await page.evaluate(() => document.body.dataset.state).catch(() => "none");
    check("after one visit the page plays with the network off", kept && state === "playing",
          JSON.stringify({ kept, state }));
    check("no script errors offline", errors.length === 0, errors.join("; "));
    await page.setOfflineMode(false);
    await page.close();
  }
} catch (error) {
  check("the run ended early", false, String(error && error.stack ? error.stack : error));
} finally {
  await finish();
}
