// touch.js: the game by touch alone. A thumb landing on the left half of the
// picture puts a stick there that walks as far as it is pushed (the game
// takes it as a controller's left stick: its dead zone, its speeds); each
// new thumb there is a new stick, and the stick lets go when its touch ends,
// is cancelled or lost to the page, or the page is hidden or left. A drag on
// the right half looks around as the mouse does. In edit mode a short tap
// anywhere on the picture aims at the cell under it and places the piece
// there (the game unprojects the tap); there the stick walks only once the
// thumb has moved further than a tap does. Buttons run, turn edit mode on or
// off, place, remove, undo, save and show the help. The picture takes no
// scroll, zoom or long-press menu. Touch mode starts with the first touch
// (or at once on a touch-only screen).
"use strict";

const tolvaraTouch = (() => {
  // A drag turns this many degrees for each CSS pixel: across a phone's
  // right half (about 400 px) is a third of a turn.
  const kDegreesPerCssPixel = 0.3;
  const kStickRadius = 60;          // CSS pixels from the centre to full travel
  const kTapPixels = 12;            // a touch that moved less is a tap...
  const kTapMs = 350;               // ... if let go within this

  let stick = null; // { id, x, y, at, moved }: the stick's thumb, its centre, when it landed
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
    // The game's mouse look turns a degree for this many pixels at sensitivity 1.
    const pixelsPerDegree = window.tolvara.constants().mousePixelsPerDegree;
    const perDegree = pixelsPerDegree / (settings().mouseSensitivity || 1);
    const up = settings().invertMouse ? -1 : 1;
    lookRest.x += yawDegrees * perDegree;
    lookRest.y += up * pitchDegrees * perDegree;
    const dx = Math.trunc(lookRest.x), dy = Math.trunc(lookRest.y);
    lookRest.x -= dx;
    lookRest.y -= dy;
    if (game() && (dx !== 0 || dy !== 0))
      Module.ccall("TolvaraTouchLook", null, ["number", "number"], [dx, dy]);
  }

  const editing = () => game() && Module.ccall("TolvaraEditModeOn", "number", [], []) === 1;

  // Where a point of the page falls in the picture, as fractions of it from
  // its top left (outside 0..1: beside it); full screen letterboxes it.
  function inPicture(x, y) {
    const canvas = document.getElementById("canvas");
    const box = canvas.getBoundingClientRect();
    let { left, top, width, height } = box;
    if (getComputedStyle(canvas).objectFit === "contain" && canvas.width > 0 &&
        canvas.height > 0) {
      const scale = Math.min(box.width / canvas.width, box.height / canvas.height);
      width = canvas.width * scale;
      height = canvas.height * scale;
      left += (box.width - width) / 2;
      top += (box.height - height) / 2;
    }
    return { across: (x - left) / width, down: (y - top) / height };
  }

  // A tap in edit mode: the game aims at the cell under it and places there.
  function placeAt(x, y) {
    const { across, down } = inPicture(x, y);
    if (across >= 0 && across <= 1 && down >= 0 && down <= 1)
      Module.ccall("TolvaraTouchPlaceAt", "number", ["number", "number"], [across, down]);
  }

  const isTap = (touch, event) => !touch.moved && performance.now() - touch.at < kTapMs &&
                                  event.type === "pointerup";

  // The stick let go: at rest, hidden, and walking no more.
  function letGoOfStick() {
    stick = null;
    document.getElementById("touch-stick").hidden = true;
    document.getElementById("touch-knob").style.transform = "";
    sendStick(0, 0);
  }

  // Every touch let go (the page hidden or left): nothing walks or looks on.
  function letGoOfAll() {
    if (stick)
      letGoOfStick();
    look = null;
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
    const point = { id: event.pointerId, x: event.clientX, y: event.clientY,
                    at: performance.now(), moved: false };
    if (event.clientX < box.left + box.width / 2) {
      // A new thumb on the stick's half is always a new stick: an old one
      // still held here is one whose end the page never heard of.
      if (stick)
        letGoOfStick();
      stick = point;
      const base = document.getElementById("touch-stick");
      base.style.left = (event.clientX - box.left) + "px";
      base.style.top = (event.clientY - box.top) + "px";
      base.hidden = false;
      sendStick(0, 0);
    } else {
      look = { ...point, sentX: point.x, sentY: point.y };
      lookRest = { x: 0, y: 0 };
    }
    try {
      stage.setPointerCapture(event.pointerId);
    } catch (error) { /* the touch is gone already: its end comes anyway */ }
  }

  function onMove(event) {
    if (stick && event.pointerId === stick.id) {
      if (Math.hypot(event.clientX - stick.x, event.clientY - stick.y) >= kTapPixels)
        stick.moved = true;
      // In edit mode the thumb may be tapping: it walks once it has moved.
      if (!stick.moved && editing()) {
        event.preventDefault();
        return;
      }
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

  // A touch ended (pointerup), cancelled, or its capture lost to the page
  // (it may lift anywhere then, unheard): the stick or the look lets go; a
  // tap that ended on the picture in edit mode places.
  function onUp(event) {
    let tap = false;
    if (stick && event.pointerId === stick.id) {
      tap = isTap(stick, event);
      letGoOfStick();
    } else if (look && event.pointerId === look.id) {
      tap = isTap(look, event);
      look = null;
    }
    if (tap && editing())
      placeAt(event.clientX, event.clientY);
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
    for (const type of ["pointerup", "pointercancel", "lostpointercapture"])
      stage.addEventListener(type, onUp);
    document.addEventListener("visibilitychange", () => {
      if (document.hidden)
        letGoOfAll();
    });
    window.addEventListener("blur", letGoOfAll);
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
    if (stick)
      letGoOfStick();
    look = null;
  }

  return { setUp, start, gameStarted, state, kDegreesPerCssPixel };
})();
window.tolvaraTouch = tolvaraTouch;
