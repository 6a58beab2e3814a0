// touch.js: the game by touch alone. A thumb landing on the left half of the
// picture puts a stick there that walks as far as it is pushed (the game
// takes it as a controller's left stick: its dead zone, its speeds); a drag
// on the right half looks around as the mouse does; a short tap there in
// edit mode turns the view to the tapped point and places the piece. Buttons
// run, turn edit mode on or off, place, remove, undo, save and show the help.
// The picture takes no scroll, zoom or long-press menu. Touch mode starts
// with the first touch (or at once on a touch-only screen).
"use strict";

const tolvaraTouch = (() => {
  // A drag turns this many degrees for each CSS pixel: across a phone's
  // right half (about 400 px) is a third of a turn.
  const kDegreesPerCssPixel = 0.3;
  const kMousePixelsPerDegree = 10; // the game's mouse look at sensitivity 1
  const kStickRadius = 60;          // CSS pixels from the centre to full travel
  const kTapPixels = 12;            // a touch that moved less is a tap...
  const kTapMs = 350;               // ... if let go within this
  const kVerticalFieldOfView = 45;  // the game's, in degrees

  let stick = null; // { id, x, y }: the stick's thumb and its centre
  let look = null;  // { id, x, y, startX, startY, at, moved }
  let lookRest = { x: 0, y: 0 }; // the fractions of a mouse pixel not yet sent
  let running = false;
  const state = { on: false, stick: { x: 0, y: 0 } };

  const game = () => window.tolvara && window.tolvara.running && window.tolvara.running();
  const settings = () => (window.tolvara && window.tolvara.settings) || {};

  function sendStick(x, y) {
    state.stick = { x, y };
    if (game())
      Module.ccall("TolvaraTouchStick", null, ["number", "number"], [x, y]);
  }

  // Degrees of turn and look as the mouse pixels the game turns them by.
  function sendLook(yawDegrees, pitchDegrees) {
    const perDegree = kMousePixelsPerDegree / (settings().mouseSensitivity || 1);
    const up = settings().invertMouse ? -1 : 1;
    lookRest.x += yawDegrees * perDegree;
    lookRest.y += up * pitchDegrees * perDegree;
    const dx = Math.trunc(lookRest.x), dy = Math.trunc(lookRest.y);
    lookRest.x -= dx;
    lookRest.y -= dy;
    if (game() && (dx !== 0 || dy !== 0))
      Module.ccall("TolvaraTouchLook", null, ["number", "number"], [dx, dy]);
  }

  // A tap in edit mode: the view turned to the tapped point, then a click.
  function aimAndPlace(stage, x, y) {
    const box = stage.getBoundingClientRect();
    const halfHeight = Math.tan(kVerticalFieldOfView / 2 * Math.PI / 180);
    const aspect = box.width / box.height;
    const across = (x - box.left - box.width / 2) / (box.width / 2);
    const down = (y - box.top - box.height / 2) / (box.height / 2);
    const yaw = Math.atan(across * halfHeight * aspect) * 180 / Math.PI;
    const pitch = Math.atan(down * halfHeight) * 180 / Math.PI;
    lookRest = { x: 0, y: 0 };
    sendLook(yaw, pitch);
    Module.ccall("TolvaraTouchClick", null, [], []);
  }

  let onTouchMode = null;
  function start() {
    if (state.on)
      return;
    state.on = true;
    document.body.classList.add("touch");
    document.getElementById("touch-controls").hidden = false;
    if (onTouchMode)
      onTouchMode();
  }

  function onDown(event, stage) {
    if (event.pointerType !== "touch")
      return;
    start();
    event.preventDefault();
    document.getElementById("canvas").focus({ preventScroll: true });
    const box = stage.getBoundingClientRect();
    const point = { id: event.pointerId, x: event.clientX, y: event.clientY };
    if (event.clientX < box.left + box.width / 2 && stick === null) {
      stick = point;
      const base = document.getElementById("touch-stick");
      base.style.left = (event.clientX - box.left) + "px";
      base.style.top = (event.clientY - box.top) + "px";
      base.hidden = false;
      sendStick(0, 0);
    } else if (look === null) {
      look = { ...point, sentX: point.x, sentY: point.y, at: performance.now(), moved: false };
      lookRest = { x: 0, y: 0 };
    }
    try {
      stage.setPointerCapture(event.pointerId);
    } catch (error) { /* the touch is gone already: its end comes anyway */ }
  }

  function onMove(event) {
    if (stick && event.pointerId === stick.id) {
      let x = (event.clientX - stick.x) / kStickRadius;
      let y = (event.clientY - stick.y) / kStickRadius;
      const length = Math.hypot(x, y);
      if (length > 1) {
        x /= length;
        y /= length;
      }
      document.getElementById("touch-knob").style.transform =
        "translate(" + (x * kStickRadius) + "px," + (y * kStickRadius) + "px)";
      sendStick(x, y);
    } else if (look && event.pointerId === look.id) {
      // The look starts once the touch has moved too far for a tap, from
      // where the touch began.
      if (Math.hypot(event.clientX - look.x, event.clientY - look.y) >= kTapPixels)
        look.moved = true;
      if (look.moved) {
        sendLook((event.clientX - look.sentX) * kDegreesPerCssPixel,
                 (event.clientY - look.sentY) * kDegreesPerCssPixel);
        look.sentX = event.clientX;
        look.sentY = event.clientY;
      }
    } else {
      return;
    }
    event.preventDefault();
  }

  function onUp(event, stage) {
    if (stick && event.pointerId === stick.id) {
      stick = null;
      document.getElementById("touch-stick").hidden = true;
      document.getElementById("touch-knob").style.transform = "";
      sendStick(0, 0);
    } else if (look && event.pointerId === look.id) {
      const tap = !look.moved && performance.now() - look.at < kTapMs;
      look = null;
      if (tap && event.type === "pointerup" && game() &&
          Module.ccall("TolvaraEditModeOn", "number", [], []) === 1)
        aimAndPlace(stage, event.clientX, event.clientY);
    }
  }

  // The buttons: each presses what its key does (run is held until pressed
  // again); none of them takes the keyboard from the canvas.
  function setUpButtons() {
    for (const button of document.querySelectorAll("#touch-controls button")) {
      button.addEventListener("pointerdown", (event) => {
        event.preventDefault();
        event.stopPropagation();
      });
      button.addEventListener("click", (event) => {
        event.stopPropagation();
        const what = button.dataset.touch;
        if (what === "run") {
          running = !running;
          button.setAttribute("aria-pressed", String(running));
          if (game())
            Module.ccall("TolvaraTouchRun", null, ["number"], [running ? 1 : 0]);
        } else if (what === "help") {
          window.tolvaraHelp.toggle();
        } else if (what === "sound") {
          if (game())
            window.tolvara.setMuted(!window.tolvara.muted());
        } else if (game()) {
          window.tolvara.pressKey(what);
        }
        document.getElementById("canvas").focus({ preventScroll: true });
      });
    }
  }

  // whenTouched: called once touch mode starts.
  function setUp(whenTouched) {
    onTouchMode = whenTouched;
    // Any touch on the page (Aceptar's too) starts touch mode.
    document.addEventListener("pointerdown", (event) => {
      if (event.pointerType === "touch")
        start();
    }, true);
    const stage = document.getElementById("stage");
    stage.addEventListener("pointerdown", (event) => onDown(event, stage));
    stage.addEventListener("pointermove", onMove);
    stage.addEventListener("pointerup", (event) => onUp(event, stage));
    stage.addEventListener("pointercancel", (event) => onUp(event, stage));
    // No compatibility mouse events, scrolling, zooming or callouts from a
    // touch on the picture.
    for (const type of ["touchstart", "touchmove", "touchend"])
      stage.addEventListener(type, (event) => {
        if (!event.target.closest("button"))
          event.preventDefault();
      }, { passive: false });
    stage.addEventListener("contextmenu", (event) => event.preventDefault());
    setUpButtons();
    if (window.matchMedia && window.matchMedia("(pointer: coarse)").matches &&
        !window.matchMedia("(any-pointer: fine)").matches)
      start();
  }

  // A new game starts with the stick at rest and walking.
  function gameStarted() {
    running = false;
    const run = document.querySelector('#touch-controls [data-touch="run"]');
    if (run)
      run.setAttribute("aria-pressed", "false");
    stick = look = null;
  }

  return { setUp, start, gameStarted, state, kDegreesPerCssPixel };
})();
window.tolvaraTouch = tolvaraTouch;
