// Input in the page as a player gives it, in headless Chromium: keys tapped
// after standing still turn and tilt the view by the time they were held (a
// full turn in 3 s, looking up and down as fast), as on the desktop; the
// pointer is the game's from a click on the canvas, not from Aceptar, and
// the first move after that turns no more than the mouse moved; on a phone
// the stick lets go when its touch is lost to the page, cancelled, or the
// page is hidden or left, and a new thumb on its half is a new stick; in edit
// mode one tap places in the cell it lands on, on either half. Prints the
// degrees each tap turned (FIGURE lines).
//
//   node input_test.mjs SITE_DIR DATA_DIR
import { check, kPhone, openPhone, sleep, startRun, untilStill, viewer } from "./harness.mjs";

const [siteDir] = process.argv.slice(2);
const kWholeRunMs = 140000;
const kPageMs = 20000;
const kDegreesPerMs = 120 / 1000; // Q and E: a full turn in 3 s; Page Up and Down as fast
const kOrdinaryMs = 1000 / 60;    // the first step after standing still: one frame's
const kCellSize = 6;              // world units
const kGridLow = -63;             // the west (north) edge of column (row) 1
const kEyeAboveGround = 3;        // world units

const { origin, browser, finish } = await startRun(siteDir, kWholeRunMs);
const turnOf = (from, to) => ((to.yaw - from.yaw + 540) % 360) - 180;
const editModeOn = (page) => page.evaluate(() => Module.ccall("TolvaraEditModeOn", "number",
                                                             [], []));

// The page's own times of a key's presses and releases, as its handlers see them.
function watchKeys() {
  window.keyTimes = [];
  for (const type of ["keydown", "keyup"])
    window.addEventListener(type, (event) => {
      if (!event.repeat)
        window.keyTimes.push({ type, code: event.code, at: performance.now() });
    }, true);
}

// A key held about ms after the picture stood still: the degrees turned
// (or tilted), and the time the page held it.
async function tap(page, code, ms, angleOf) {
  await untilStill(page);
  await page.evaluate(() => { window.keyTimes = []; });
  const from = angleOf(await viewer(page));
  await page.keyboard.down(code);
  await sleep(ms);
  await page.keyboard.up(code);
  await untilStill(page);
  const times = await page.evaluate(() => window.keyTimes);
  const down = times.find((t) => t.type === "keydown"), up = times.find((t) => t.type === "keyup");
  return { degrees: angleOf(await viewer(page)) - from, heldMs: up.at - down.at };
}

// The cell (column, row) the ray from the eye through a point of the picture
// (fractions from its top left) meets the ground in, worked out here from
// the viewer and the game's perspective (fieldOfView degrees vertically, as
// the page's constants give it): GL's turns by pitch about X after yaw about
// Y, undone.
function groundCellThrough(pose, across, down, aspect, fieldOfView) {
  const rad = Math.PI / 180;
  const half = Math.tan(fieldOfView / 2 * rad);
  let [x, y, z] = [(2 * across - 1) * half * aspect, (1 - 2 * down) * half, -1];
  const p = -pose.pitch * rad, w = -pose.yaw * rad;
  [y, z] = [y * Math.cos(p) - z * Math.sin(p), y * Math.sin(p) + z * Math.cos(p)];
  [x, z] = [x * Math.cos(w) + z * Math.sin(w), -x * Math.sin(w) + z * Math.cos(w)];
  if (y >= 0)
    return null;
  const t = kEyeAboveGround / -y;
  return { column: Math.floor((pose.x + x * t - kGridLow) / kCellSize) + 1,
           row: Math.floor((pose.z + z * t - kGridLow) / kCellSize) + 1 };
}

// The ground storey's cells as Ctrl+S would write them: "column,row" of
// those that differ between two such texts.
const groundText = (page) => page.evaluate(() => Module.ccall("TolvaraLevelFile", "string",
                                                             ["number"], [0]));
function changedCells(before, after) {
  const rows = (text) => text.split(/\r\n|\n|\r/);
  const a = rows(before), b = rows(after), changed = [];
  for (let row = 0; row < 40; ++row)
    for (let column = 0; column < 40; ++column)
      if ((a[row] || "")[column] !== (b[row] || "")[column])
        changed.push((column + 1) + "," + (row + 1));
  return changed;
}

try {
  // Keys tapped after standing still, on the desktop's page.
  {
    const page = await browser.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(String(error)));
    await page.evaluateOnNewDocument(watchKeys);
    await page.goto(origin + "?play", { timeout: kPageMs });
    await page.waitForFunction(() => document.body.dataset.state === "playing",
                               { timeout: kPageMs });
    await page.focus("#canvas");
    // A tap moves by the time the key was held and the first step's frame:
    // no less than that one frame's, no more than both (and 4 ms of the two
    // clocks' difference), however slow the frames; held half a second, at
    // least half its share (slow frames lose up to two at the end).
    const yawLeft = (pose) => -pose.yaw;
    const pitchDown = (pose) => pose.pitch;
    const cases = [
      { what: "Q tapped", code: "KeyQ", ms: 30, times: 3, angleOf: yawLeft },
      { what: "Page Down tapped", code: "PageDown", ms: 40, times: 3, angleOf: pitchDown },
      { what: "Q held", code: "KeyQ", ms: 500, times: 1, angleOf: yawLeft },
    ];
    for (const c of cases) {
      await page.keyboard.press("Home"); // the view level again
      const taps = [];
      for (let n = 0; n < c.times; ++n) {
        const t = await tap(page, c.code, c.ms, c.angleOf);
        t.degrees = ((t.degrees % 360) + 540) % 360 - 180;
        taps.push(t);
      }
      const good = taps.every((t) => t.degrees >= kOrdinaryMs * kDegreesPerMs * 0.99 &&
                                     t.degrees <= (t.heldMs + kOrdinaryMs + 4) * kDegreesPerMs &&
                                     (c.ms < 100 || t.degrees >= 0.5 * t.heldMs *
                                                                   kDegreesPerMs));
      const shown = taps.map((t) => t.degrees.toFixed(2) + " deg in " + t.heldMs.toFixed(0) +
                                    " ms (" + (t.heldMs * kDegreesPerMs).toFixed(2) + ")");
      check(c.what + " after standing still turns by its hold time's share, plus at most " +
            "one frame's", good, shown.join("; "));
      console.log("FIGURE " + c.what + ": " + shown.join("; "));
    }
    check("no script errors tapping keys", errors.length === 0, errors.join("; "));
    await page.close();
  }

  // The pointer: taken by a click on the canvas, and no jump after it.
  {
    const page = await browser.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(String(error)));
    await page.goto(origin, { timeout: kPageMs });
    await page.waitForFunction(() => document.body.dataset.state === "ready",
                               { timeout: kPageMs });
    await page.click("#accept");
    await page.waitForFunction(() => document.body.dataset.state === "playing",
                               { timeout: kPageMs });
    await sleep(300);
    const locked = () => page.evaluate(() => document.pointerLockElement !== null);
    check("Aceptar leaves the pointer free", !(await locked()));
    const box = await (await page.$("#canvas")).boundingBox();
    await untilStill(page);
    let from = await viewer(page);
    await page.mouse.move(box.x + 200, box.y + 200, { steps: 5 });
    await untilStill(page);
    let to = await viewer(page);
    check("the mouse moved from Aceptar onto the canvas turns nothing",
          to.yaw === from.yaw && to.pitch === from.pitch, JSON.stringify({ from, to }));
    await page.mouse.click(box.x + 200, box.y + 200);
    await page.waitForFunction(() => document.pointerLockElement !== null, { timeout: 3000 })
      .catch(() => {});
    check("a click on the canvas takes the pointer", await locked());
    await untilStill(page);
    from = await viewer(page);
    check("... and turns nothing", from.yaw === to.yaw && from.pitch === to.pitch,
          JSON.stringify({ to, from }));
    // The first movement after the lock may be dropped: one step of ten.
    await page.mouse.move(box.x + 400, box.y + 200, { steps: 10 });
    await untilStill(page);
    to = await viewer(page);
    const turned = turnOf(from, to);
    check("the first moves after the click turn 1 degree for 10 pixels, 200 px right: " +
          "18 to 20 degrees right", turned >= 17.9 && turned <= 20.1 &&
          Math.abs(to.pitch - from.pitch) < 0.01, JSON.stringify({ turned, from, to }));
    console.log("FIGURE first 200 px after the pointer was taken: " + turned.toFixed(2) +
                " degrees");
    check("no script errors with the pointer", errors.length === 0, errors.join("; "));
    await page.close();
  }

  // The touch stick lets go, whatever ends its touch.
  {
    const { page, errors, touch } = await openPhone(browser, origin, kPhone, kPageMs);
    await page.evaluate(() => {
      window.lastPointer = null;
      document.addEventListener("pointerdown", (event) => {
        window.lastPointer = event.pointerId;
      }, true);
    });
    const box = await page.evaluate(() => {
      const b = document.getElementById("stage").getBoundingClientRect();
      return { x: b.left, y: b.top, width: b.width, height: b.height };
    });
    const stickAt = { x: box.x + box.width * 0.2, y: box.y + box.height * 0.6, id: 2 };
    // How the touch is lost, once the stick is pushed all the way forward.
    const losses = [
      { what: "its capture lost, the thumb lifting outside the picture",
        lose: async () => {
          await page.evaluate(() =>
            document.getElementById("stage").releasePointerCapture(window.lastPointer));
          await touch.move({ ...stickAt, y: 2 });
          await touch.end();
        } },
      { what: "cancelled", lose: () => touch.cancel() },
      { what: "the page hidden and shown again",
        lose: async () => {
          await page.evaluate(() => {
            const tell = (hidden) => {
              Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
              Object.defineProperty(document, "visibilityState", { configurable: true,
                get: () => (hidden ? "hidden" : "visible") });
              document.dispatchEvent(new Event("visibilitychange"));
            };
            tell(true);
            setTimeout(() => tell(false), 200);
          });
          await sleep(400);
        } },
      { what: "the page left (blurred)",
        lose: () => page.evaluate(() => window.dispatchEvent(new Event("blur"))) },
    ];
    for (const loss of losses) {
      await untilStill(page);
      await touch.start(stickAt);
      await touch.move({ ...stickAt, y: stickAt.y - 80 });
      await sleep(300);
      await loss.lose();
      await sleep(300);
      const a = await viewer(page);
      await sleep(1000);
      const b = await viewer(page);
      check("the stick lets go when its touch is " + loss.what + ": the player stops",
            a.x === b.x && a.z === b.z, JSON.stringify({ a, b }));
      await touch.end().catch(() => {});
      // Then a new thumb on the left half is a stick: it walks, it does not look.
      await untilStill(page);
      const from = await viewer(page);
      await touch.start({ ...stickAt, id: 9 });
      await touch.move({ ...stickAt, id: 9, y: stickAt.y - 80 });
      await sleep(500);
      await touch.end();
      await untilStill(page);
      const to = await viewer(page);
      check("... and a new thumb on the left half walks as a stick, looking nowhere",
            from.z - to.z > 2 && to.pitch === from.pitch && to.yaw === from.yaw,
            JSON.stringify({ from, to }));
    }
    check("no script errors with the stick", errors.length === 0, errors.join("; "));
    await page.close();
  }

  // In edit mode one tap places in the cell it lands on, on either half.
  {
    const { page, errors, touch } = await openPhone(browser, origin, kPhone, kPageMs);
    await untilStill(page);
    const edit = await (await page.$('#touch-controls [data-touch="F2"]')).boundingBox();
    await touch.tap({ x: edit.x + edit.width / 2, y: edit.y + edit.height / 2, id: 4 });
    await page.waitForFunction(() => Module.ccall("TolvaraEditModeOn", "number", [], []) === 1,
                               { timeout: 5000 }).catch(() => {});
    check("the Edit button turns edit mode on", (await editModeOn(page)) === 1);
    const canvas = await page.evaluate(() => {
      const c = document.getElementById("canvas");
      const b = c.getBoundingClientRect();
      return { x: b.left, y: b.top, width: b.width, height: b.height,
               aspect: c.width / c.height, fieldOfView: window.tolvara.constants().fieldOfView };
    });
    const taps = [
      { what: "on the ground ahead, left of the middle (the stick's half)", across: 0.35,
        down: 0.8, id: 5 },
      { what: "on the ground ahead, right of the middle", across: 0.58, down: 0.85, id: 6 },
    ];
    for (const t of taps) {
      await untilStill(page);
      const pose = await viewer(page);
      const want = groundCellThrough(pose, t.across, t.down, canvas.aspect,
                                     canvas.fieldOfView);
      const before = await groundText(page);
      await touch.tap({ x: canvas.x + canvas.width * t.across,
                        y: canvas.y + canvas.height * t.down, id: t.id });
      await sleep(500);
      const changed = changedCells(before, await groundText(page));
      check("in edit mode one tap " + t.what + " places there, at the cell under it",
            want !== null && changed.length === 1 &&
            changed[0] === want.column + "," + want.row,
            JSON.stringify({ want, changed, pose }));
    }
    check("no script errors placing by touch", errors.length === 0, errors.join("; "));
    await page.close();
  }
} catch (error) {
  check("the run ended early", false, String(error && error.stack ? error.stack : error));
} finally {
  await finish();
}
