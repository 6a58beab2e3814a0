// The page laid out on a phone (844 x 390 and 390 x 844 at a pixel ratio of
// 2.6, touch, emulated through the DevTools protocol) and on the desktop:
// the form's sizes hold fitting the window as one more choice of the group,
// in the form's box, the phone's choice the one shown checked, gone in play;
// in play every control of the toolbar and every touch button lies inside
// the window, neither clipped by a box that hides its overflow nor covered,
// named for what it does (no key names on a touch screen); the minimap takes
// a modest share of the picture; the help says what the page's own keys do
// there, and on a touch screen starts with the touch controls. Prints the
// toolbar's width against the window's and the minimap's share of the view.
//
//   node layout_test.mjs SITE_DIR DATA_DIR
import { check, sleep, startRun } from "./harness.mjs";

const [siteDir] = process.argv.slice(2);
const kWholeRunMs = 120000;
const kPageMs = 20000;
// The minimap's box may take at most this share of the picture's height and
// of its width.
const kMapShare = 0.3;
const kPhones = [
  { name: "landscape", width: 844, height: 390, deviceScaleFactor: 2.6, isMobile: true,
    hasTouch: true, isLandscape: true },
  { name: "portrait", width: 390, height: 844, deviceScaleFactor: 2.6, isMobile: true,
    hasTouch: true, isLandscape: false },
];
// Key names as a keyboard prints them, not to be offered on a touch screen.
const kKeyNames = /\b(F\d{1,2}|Ctrl\+\w+|Escape|Esc|Enter|Delete|Tab)\b/;

const { origin, browser, finish } = await startRun(siteDir, kWholeRunMs);

// A page at viewport (emulated when it is a phone), only the passes given
// drawn (all when null), at the form.
async function open(viewport, passes) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  if (passes)
    await page.evaluateOnNewDocument((passes) => {
      window.tolvaraMeasuring = { TOLVARA_FRAME_PASSES: passes };
    }, passes);
  if (viewport.hasTouch)
    await page.emulate({ userAgent: await browser.userAgent(), viewport });
  else
    await page.setViewport(viewport);
  await page.goto(origin, { timeout: kPageMs });
  await page.waitForFunction(() => document.body.dataset.state === "ready",
                             { timeout: kPageMs });
  return { page, errors };
}

// The form's size choices: each radio's value, whether it is checked and
// whether it lies inside the size group's box and the form's box, and is the
// element found at its own centre (nothing covers it).
const sizeChoices = (page) => page.evaluate(() => {
  const within = (inner, outer) => inner.left >= outer.left - 0.5 && inner.top >= outer.top - 0.5 &&
    inner.right <= outer.right + 0.5 && inner.bottom <= outer.bottom + 0.5;
  const form = document.getElementById("setup").getBoundingClientRect();
  const group = document.getElementById("resolution").getBoundingClientRect();
  return [...document.querySelectorAll('input[name="size"]')].map((radio) => {
    const label = radio.closest("label");
    const box = label.getBoundingClientRect();
    const at = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return { value: radio.value, checked: radio.checked, text: label.textContent.trim(),
             inGroup: within(box, group), inForm: within(box, form),
             seen: Boolean(at && label.contains(at)),
             shown: radio.checkVisibility ? radio.checkVisibility() : radio.offsetParent !== null };
  });
});

// Every control shown in the toolbar and among the touch buttons: its text,
// its box, whether it is inside the window, inside every box above it that
// hides or scrolls its overflow, and seen at its centre.
const controls = (page) => page.evaluate(() => {
  const list = [...document.querySelectorAll(
    "#toolbar button, #toolbar label, #toolbar input:not([type=file]), #touch-buttons button")];
  const shown = list.filter((e) => e.getClientRects().length > 0 &&
                                   getComputedStyle(e).visibility !== "hidden");
  return shown.map((e) => {
    const box = e.getBoundingClientRect();
    const inside = (outer) => box.left >= outer.left - 0.5 && box.top >= outer.top - 0.5 &&
      box.right <= outer.right + 0.5 && box.bottom <= outer.bottom + 0.5;
    let clippedBy = null;
    // The body's overflow is the window's (inWindow).
    for (let up = e.parentElement; up && up !== document.body; up = up.parentElement) {
      const style = getComputedStyle(up);
      if ((style.overflowX !== "visible" || style.overflowY !== "visible") &&
          !inside(up.getBoundingClientRect()))
        clippedBy = up.id || up.tagName;
    }
    const at = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return {
      text: e.innerText.replace(/\s+/g, " ").trim(), id: e.id || e.dataset.key || e.dataset.touch,
      left: box.left, right: box.right, top: box.top, bottom: box.bottom,
      inWindow: inside({ left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight }),
      clippedBy, seen: Boolean(at && (e.contains(at) || at.contains(e))),
    };
  });
});

// The toolbar's controls laid out: from the first one's left to the
// rightmost one's right (scrolled into view or not), and the toolbar's
// height, against the window's width.
const toolbarWidth = (page) => page.evaluate(() => {
  const toolbar = document.getElementById("toolbar");
  const boxes = [...toolbar.querySelectorAll("button, label")]
    .filter((e) => e.getClientRects().length > 0).map((e) => e.getBoundingClientRect());
  const left = Math.min(...boxes.map((b) => b.left)) + toolbar.scrollLeft;
  const right = Math.max(...boxes.map((b) => b.right)) + toolbar.scrollLeft;
  return { toolbar: Math.round(right - left), window: window.innerWidth,
           toolbarHeight: toolbar.getBoundingClientRect().height };
});

// The minimap's box in the picture: every pixel not black, only the map's
// pass drawn. Its share of the picture's height and width.
const mapShare = (page) => page.evaluate(() => {
  const frame = window.tolvara.readFrame();
  let left = frame.width, right = -1, top = frame.height, bottom = -1;
  for (let y = 0; y < frame.height; ++y)
    for (let x = 0; x < frame.width; ++x) {
      const at = ((frame.height - 1 - y) * frame.width + x) * 3;
      if (frame.rgb[at] + frame.rgb[at + 1] + frame.rgb[at + 2] > 30) {
        left = Math.min(left, x);
        right = Math.max(right, x);
        top = Math.min(top, y);
        bottom = Math.max(bottom, y);
      }
    }
  if (right < 0)
    return { width: 0, height: 0, ofWidth: 0, ofHeight: 0 };
  const width = right - left + 1, height = bottom - top + 1;
  return { width, height, frameWidth: frame.width, frameHeight: frame.height,
           ofWidth: width / frame.width, ofHeight: height / frame.height };
});

// The help panel's sections as shown: titles in order, the rows' text, the
// close button's words.
const helpShown = (page) => page.evaluate(() => {
  const panel = document.getElementById("help");
  return { shown: !panel.hidden, titles: [...panel.querySelectorAll("h2")].map((h) => h.textContent),
           text: panel.textContent, close: document.getElementById("help-close").textContent,
           rows: Object.fromEntries([...panel.querySelectorAll("tr")].map((row) =>
             [row.cells[0].textContent, row.cells[1].textContent])) };
});

const tapOn = async (page, touch, selector, id) => {
  const box = await (await page.$(selector)).boundingBox();
  await touch.send("Input.dispatchTouchEvent", { type: "touchStart",
    touchPoints: [{ x: box.x + box.width / 2, y: box.y + box.height / 2, id }] });
  await touch.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
};

try {
  for (const phone of kPhones) {
    const { page, errors } = await open(phone, "clear,minimap");
    const at = phone.width + " x " + phone.height + " at 2.6, touch";
    const touch = await page.target().createCDPSession();
    // The form: fitting is one of the sizes, in the group's box, the one
    // checked on a phone, and nothing covers it.
    let sizes = await sizeChoices(page);
    const fit = sizes.find((s) => s.value === "fit");
    const checked = sizes.filter((s) => s.checked);
    check(at + ": the form's sizes are the three and fitting, all in the size group's box",
          sizes.length === 4 && sizes.every((s) => s.inGroup && s.inForm && s.seen && s.shown),
          JSON.stringify(sizes));
    check(at + ": on a phone fitting is the one size checked", fit && fit.checked &&
          checked.length === 1, JSON.stringify(checked));

    await tapOn(page, touch, "#accept", 1);
    await page.waitForFunction(() => document.body.dataset.state === "playing",
                               { timeout: kPageMs }).catch(() => {});
    check(at + ": Aceptar plays, fitting the window", await page.evaluate(() =>
      document.body.dataset.state === "playing" && window.tolvara.settings.fit));
    sizes = await sizeChoices(page);
    check(at + ": in play no size choice is shown", sizes.every((s) => !s.shown),
          JSON.stringify(sizes.filter((s) => s.shown)));
    await sleep(500);

    const shown = await controls(page);
    const bad = shown.filter((c) => !c.inWindow || c.clippedBy || !c.seen);
    const width = await toolbarWidth(page);
    console.log("FIGURE " + at + ": the toolbar's controls " + width.toolbar + " px wide, " +
                Math.round(width.toolbarHeight) + " px high, in a window " + width.window +
                " px wide");
    check(at + ": every toolbar control and touch button is inside the window, unclipped, seen",
          shown.length >= 10 && bad.length === 0,
          shown.length + " shown; " + JSON.stringify(bad));
    // What the player can do there: each by a control shown.
    const named = shown.map((c) => c.text.toLowerCase());
    const missing = ["reload", "screenshot", "save", "leave", "help", "level.dat", "level2.dat",
                     "load", "share", "shipped", "edit", "place", "remove", "undo", "run"]
      .filter((what) => !named.some((text) => text.includes(what)));
    check(at + ": every action of the toolbar and the touch buttons is there",
          missing.length === 0, "missing " + missing.join(", ") + " in " + named.join(" | "));
    const keyed = shown.filter((c) => kKeyNames.test(c.text));
    check(at + ": no control is named by a key on a touch screen", keyed.length === 0,
          JSON.stringify(keyed.map((c) => c.text)));

    const map = await mapShare(page);
    console.log("FIGURE " + at + ": the minimap " + map.width + " x " + map.height + " of " +
                map.frameWidth + " x " + map.frameHeight + " (" +
                Math.round(map.ofWidth * 100) + " % of the width, " +
                Math.round(map.ofHeight * 100) + " % of the height)");
    check(at + ": the minimap takes at most " + kMapShare * 100 + " % of the picture's " +
          "height and width", map.height > 0 && map.ofHeight <= kMapShare &&
          map.ofWidth <= kMapShare, JSON.stringify(map));

    // The help by its touch button: the touch part first, the page's words,
    // a close button named for what it does.
    await tapOn(page, touch, '#touch-buttons [data-touch="help"]', 2);
    await sleep(200);
    const help = await helpShown(page);
    check(at + ": the help opens on the touch controls, its close button named by no key",
          help.shown && /touch/i.test(help.titles[0] || "") && !kKeyNames.test(help.close),
          JSON.stringify({ titles: help.titles, close: help.close }));
    await tapOn(page, touch, "#help-close", 3);
    await sleep(200);
    check(at + ": its close button closes it", !(await helpShown(page)).shown);
    check(at + ": no script errors", errors.length === 0, errors.join("; "));
    await page.close();
  }

  // The desktop's page: 640 x 480 checked, fitting one more size, none
  // hidden under anything; the help in the page's words, the keys first.
  {
    const { page, errors } = await open({ width: 1000, height: 700 }, null);
    const sizes = await sizeChoices(page);
    check("desktop: 640 x 480 is the one size checked, fitting one more in the group",
          sizes.length === 4 && sizes.filter((s) => s.checked).map((s) => s.value).join() ===
          "640x480" && sizes.every((s) => s.inGroup && s.seen),
          JSON.stringify(sizes));
    await page.click("#accept");
    await page.waitForFunction(() => document.body.dataset.state === "playing",
                               { timeout: kPageMs }).catch(() => {});
    const shown = await controls(page);
    const unnamed = ["F5", "F12", "Ctrl+S", "Escape"].filter((key) =>
      !shown.some((c) => c.text.includes(key)));
    check("desktop: the toolbar names each key beside what it does",
          unnamed.length === 0 && shown.some((c) => /reload/i.test(c.text)),
          "missing " + unnamed.join(", ") + " in " + shown.map((c) => c.text).join(" | "));
    await page.keyboard.press("F1");
    const help = await helpShown(page);
    const row = (key) => help.rows[key] || "";
    check("desktop: the help says F12 downloads the picture, not a pictures folder",
          /download/i.test(row("F12")) && !/pictures folder/i.test(help.text),
          JSON.stringify(row("F12")));
    check("desktop: the help says Escape first frees the mouse",
          /frees? the mouse/i.test(row("Escape")), JSON.stringify(row("Escape")));
    check("desktop: the help says F1 shows and hides this panel",
          /hide/i.test(row("F1")) && !/next part/i.test(help.text), JSON.stringify(row("F1")));
    check("desktop: the help starts with the keys, the touch screen's part last",
          /^Controls/.test(help.titles[0] || "") &&
          /touch/i.test(help.titles[help.titles.length - 1] || ""), JSON.stringify(help.titles));
    await page.keyboard.press("F1");
    check("no script errors on the desktop", errors.length === 0, errors.join("; "));
    await page.close();
  }
} catch (error) {
  check("the run ended early", false, String(error && error.stack ? error.stack : error));
} finally {
  await finish();
}
