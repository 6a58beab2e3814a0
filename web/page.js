// page.js: runs the page. Turns the address's query parameters into the
// game's command line options and has the wasm judge them by the desktop's
// rules; shows the setup form (or skips it for ?play); keeps what the wasm
// read from the preloaded Data folder; starts the game in the canvas from
// Aceptar (full screen asked for in that click) and shows its message boxes
// and its end, with a way to play again; keeps the keyboard with the canvas
// after any of the page's buttons; registers the service worker that keeps
// the site for playing offline. The state of the page is in document.body.dataset.state:
// loading, ready, accepted (the game starting), playing (its first frame is
// on the canvas), ended, cancelled, failed. window.tolvara is the small API
// the tests use.
"use strict";

// The query parameters the page takes: each is the command line option of
// the same name. A switch takes no value.
const kQueryOptions = {
  play: "switch",
  fullscreen: "switch",
  "invert-mouse": "switch",
  size: "value",
  fps: "value",
  "mouse-sensitivity": "value",
};
// No address of the page needs more; a longer query is refused unread.
// The town to join (?join=) is together.js's, with a limit of its own.
const kMaxQueryLength = 1000;
const kJoinParameter = "join";

// The size choice the page makes itself: the canvas fits the window.
const kFitSize = "fit";

const tolvara = {
  report: null,   // what the wasm read (TolvaraReport)
  settings: null, // the choices the game starts with, once accepted
  readyAfterMs: null,   // from the page's start to the form (or the game) ready
  acceptedAt: null,     // performance.now() of Aceptar (or ?play)
  firstFrameMs: null,   // from Aceptar to the game's first frame on the canvas
  ended: null,          // once the game is over: why ("" when the player left)
  drawingLost: false,   // the browser took the WebGL context away
  // False too while the wasm is still loading (a reload before it is ready).
  running: () => Boolean(Module.calledRun) &&
                 Module.ccall("TolvaraGameRunning", "number", [], []) === 1,
  framesPresented: () => Module.ccall("TolvaraFramesPresented", "number", [], []),
  viewer: () => JSON.parse(Module.ccall("TolvaraViewer", "string", [], [])),
  // The frame drawn again and read back: RGB rows from the bottom up.
  readFrame: () => {
    const at = Module.ccall("TolvaraReadFrame", "number", [], []);
    if (at === 0)
      return null;
    const canvas = document.getElementById("canvas");
    const size = canvas.width * canvas.height * 3;
    return { width: canvas.width, height: canvas.height,
             rgb: Array.from(Module.HEAPU8.subarray(at, at + size)) };
  },
  // The key a toolbar or touch button names (its data-key or data-touch):
  // a KeyboardEvent.code or the key's label, "Ctrl" before it for Control
  // held ("F5", "Escape", "CtrlS"); the game knows them all.
  pressKey: (name) => {
    if (Module.ccall("TolvaraPressNamedKey", "number", ["string"], [name]) !== 1)
      throw new Error(`The page's button names no key the game knows: ${name}`);
  },
  // Whether the game's sound is off (the sound buttons, M).
  muted: () => Module.ccall("TolvaraSoundMuted", "number", ["number"], [-1]) === 1,
  // The sound off or on; the page remembers it in this browser.
  setMuted: (muted) => {
    Module.ccall("TolvaraSoundMuted", "number", ["number"], [muted ? 1 : 0]);
    rememberSound();
  },
  // The game's constants the page computes with (TolvaraPageConstants):
  // mousePixelsPerDegree, fieldOfView.
  constants: () => {
    if (!tolvara.constantsRead)
      tolvara.constantsRead = JSON.parse(Module.ccall("TolvaraPageConstants", "string", [], []));
    return tolvara.constantsRead;
  },
  constantsRead: null,
};
window.tolvara = tolvara;

function showStatus(text, isError) {
  const status = document.getElementById("status");
  status.textContent = text;
  status.classList.toggle("error", Boolean(isError));
}

function logLine(text) {
  document.getElementById("log").textContent += text + "\n";
}

function setState(state) {
  document.body.dataset.state = state;
}

function fail(text) {
  document.getElementById("setup").hidden = true;
  showStatus(text, true);
  setState("failed");
}

// The query as command line options, one a line ("--size=800x600"), or
// {error} naming the first parameter the page does not take.
function queryToOptionLines(search) {
  const params = new URLSearchParams(search);
  params.delete(kJoinParameter);
  if (params.toString().length > kMaxQueryLength)
    return { error: "The address's parameters are too long (over " + kMaxQueryLength +
                    " characters)." };
  const lines = [];
  let fit = false;
  for (const [name, value] of params) {
    if (name === "size" && value === kFitSize) {
      fit = true;
      continue;
    }
    const kind = Object.prototype.hasOwnProperty.call(kQueryOptions, name)
      ? kQueryOptions[name] : null;
    if (kind === null)
      return { error: "Unknown parameter '" + name + "' in the address: the page takes " +
                      Object.keys(kQueryOptions).concat(kJoinParameter).join(", ") + "." };
    if (/[\u0000-\u001f\u007f]/.test(value))
      return { error: "Bad value for '" + name + "' in the address: control characters." };
    if (kind === "switch") {
      if (value !== "")
        return { error: "'" + name + "' in the address takes no value (given '" + value +
                        "')." };
      lines.push("--" + name);
    } else {
      lines.push("--" + name + "=" + value);
    }
  }
  return { lines: lines, fit: fit };
}

// Sets the form's controls to the choices the address made; a choice not
// made keeps the dialog's default.
function preselect(choices) {
  const form = document.getElementById("setup");
  if (choices.fullScreen !== null)
    form.elements.fullscreen.checked = choices.fullScreen;
  if (choices.fit)
    form.elements.size.value = kFitSize;
  else if (choices.width !== null)
    form.elements.size.value = choices.width + "x" + choices.height;
  if (choices.colorBits !== null)
    form.elements.depth.value = String(choices.colorBits);
}

// Full screen asked for without a click (?play&fullscreen) is refused by
// the browser: a button asks for the click it needs.
function askForFullScreen(canvas) {
  const ask = document.getElementById("fullscreen-ask");
  ask.hidden = false;
  ask.onclick = () => {
    ask.hidden = true;
    canvas.requestFullscreen().catch((error) => console.warn("tolvara: no full screen: " + error));
    canvas.focus();
  };
}

// The sound's choice, kept in this browser (localStorage) from game to game.
const kSoundMutedKey = "tolvara.soundMuted";

function storedSoundMuted() {
  try {
    return window.localStorage.getItem(kSoundMutedKey) === "true";
  } catch (error) {
    return false; // storage refused (a private window's rules): sound on
  }
}

// Keeps the game's sound choice and shows it on the sound buttons.
function rememberSound() {
  const muted = tolvara.muted();
  try {
    window.localStorage.setItem(kSoundMutedKey, String(muted));
  } catch (error) { /* not kept: the choice lasts this game */ }
  const toolbar = document.getElementById("sound-button");
  toolbar.setAttribute("aria-pressed", String(muted));
  toolbar.firstChild.textContent = muted ? "Sound on " : "Sound off ";
  for (const button of document.querySelectorAll('#touch-controls [data-touch="sound"]'))
    button.setAttribute("aria-pressed", String(muted));
}

function start(choices) {
  const form = document.getElementById("setup");
  document.getElementById("play-again").hidden = true;
  const fit = form.elements.size.value === kFitSize;
  document.getElementById("game").hidden = false;
  const canvas = document.getElementById("canvas");
  canvas.hidden = false;
  let [width, height] = fit ? [0, 0] : form.elements.size.value.split("x").map(Number);
  if (fit)
    ({ width, height } = tolvaraFit.begin(canvas));
  else
    tolvaraFit.fixed(canvas, width, height);
  tolvaraTouch.gameStarted();
  tolvara.settings = {
    fullScreen: form.elements.fullscreen.checked,
    width: width,
    height: height,
    colorBits: Number(form.elements.depth.value),
    fit: fit,
    fps: choices.fps,
    mouseSensitivity: choices.mouseSensitivity === null ? 1 : choices.mouseSensitivity,
    invertMouse: choices.invertMouse,
  };
  form.hidden = true;
  const s = tolvara.settings;
  tolvara.acceptedAt = performance.now();
  showStatus("Starting the game: " + s.width + " x " + s.height + ", " + s.colorBits + " bit, " +
             (s.fullScreen ? "full screen" : "in the page") + "…");
  setState("accepted");
  // Full screen needs the click's user gesture, so it is asked for here.
  if (s.fullScreen && canvas.requestFullscreen)
    canvas.requestFullscreen().catch(() => askForFullScreen(canvas));
  const why = Module.ccall(
    "TolvaraStartGame", "string",
    ["number", "number", "number", "number", "number", "number", "number"],
    [s.width, s.height, s.fullScreen ? 1 : 0, s.colorBits, s.fps === null ? -1 : s.fps,
     s.mouseSensitivity, s.invertMouse ? 1 : 0]);
  if (why !== "")
    return fail("The game could not start: " + why);
  tolvara.setMuted(storedSoundMuted());
  // The mouse is the game's from a click on the canvas (the game asks for
  // the lock then), not from this one: the pointer stays the player's until
  // they click the picture.
}

function onFirstFrame() {
  tolvara.firstFrameMs = Math.round(performance.now() - tolvara.acceptedAt);
  console.log("tolvara: first frame " + tolvara.firstFrameMs + " ms after starting");
  showStatus("");
  setState("playing");
}

function onGameEnded(reason) {
  tolvara.ended = reason;
  document.getElementById("game").hidden = true;
  if (reason === "") {
    showStatus("The game has ended.");
    setState("ended");
  } else {
    fail("The game stopped: " + reason);
  }
  document.getElementById("fullscreen-ask").hidden = true;
  const again = document.getElementById("play-again");
  again.hidden = false;
  again.focus();
}

// The game's message box, as a box in the page the player closes with OK.
function showMessageBox(caption, text) {
  const box = document.createElement("div");
  box.className = "message-box";
  const title = document.createElement("strong");
  title.textContent = caption;
  const body = document.createElement("div");
  body.textContent = text;
  const ok = document.createElement("button");
  ok.type = "button";
  ok.textContent = "OK";
  ok.addEventListener("click", () => box.remove());
  box.append(title, body, ok);
  document.getElementById("messages").append(box);
  document.getElementById("game").hidden = false;
}

function setUpToolbar() {
  for (const button of document.querySelectorAll("#toolbar button[data-key]")) {
    // The canvas keeps the keyboard: a click on a button is no blur.
    button.addEventListener("mousedown", (event) => event.preventDefault());
    button.addEventListener("click", () => tolvara.pressKey(button.dataset.key));
  }
  document.getElementById("help-button").addEventListener("click", () => tolvaraHelp.toggle());
  const sound = document.getElementById("sound-button");
  sound.addEventListener("mousedown", (event) => event.preventDefault());
  sound.addEventListener("click", () => {
    if (tolvara.running())
      tolvara.setMuted(!tolvara.muted());
  });
  // M turns the sound in the game's next cycle; the page then keeps the choice.
  document.addEventListener("keyup", (event) => {
    if (event.code === "KeyM" && tolvara.running())
      setTimeout(rememberSound, 100);
  });
  // Whatever button or chooser of the page was used, the keys go back to
  // the game once it is done with.
  const game = document.getElementById("game");
  // Not from a field the player is typing in (a town server's address).
  const backToCanvas = () => {
    const typing = document.activeElement &&
                   document.activeElement.matches("input[type=text]:not([readonly])");
    if (tolvara.running() && document.getElementById("help").hidden && !typing)
      document.getElementById("canvas").focus({ preventScroll: true });
  };
  game.addEventListener("click", (event) => {
    if (event.target.closest("button, label") && !event.target.closest("#messages"))
      setTimeout(backToCanvas, 0);
  });
  game.addEventListener("change", () => setTimeout(backToCanvas, 0));
  game.addEventListener("keyup", (event) => {
    if (event.target.closest("button") && (event.key === "Enter" || event.key === " "))
      setTimeout(backToCanvas, 0);
  });
  const hint = document.getElementById("mouse-hint");
  document.addEventListener("pointerlockchange", () => {
    hint.textContent = document.pointerLockElement ? "Esc frees the mouse"
                                                   : "Click to look around — Esc frees the mouse";
  });
  document.getElementById("play-again").addEventListener("click", playAgain);
}

// After the game's end: the same choices again.
let lastChoices = null;
function playAgain() {
  document.getElementById("messages").replaceChildren();
  start(lastChoices);
}

function cancel() {
  document.getElementById("setup").hidden = true;
  showStatus("The game was not started.");
  setState("cancelled");
}

// Runs once the wasm's main() has read the Data folder.
function onWasmReady() {
  markStep("main done");
  siteFilesIn();
  tolvara.report = JSON.parse(Module.ccall("TolvaraReport", "string", [], []));
  const query = queryToOptionLines(window.location.search);
  if (query.error)
    return fail(query.error);
  const choices = JSON.parse(Module.ccall("TolvaraCheckOptions", "string", ["string"],
                                          [query.lines.join("\n")]));
  if (choices.error !== null)
    return fail("Bad parameter in the address: " + choices.error + ".");
  if (tolvara.report.problems.length > 0)
    return fail("The town's data could not be read: " + tolvara.report.problems.join("; "));
  tolvara.readyAfterMs = Math.round(performance.now());
  console.log("tolvara: page ready after " + tolvara.readyAfterMs + " ms");
  choices.fit = query.fit;
  lastChoices = choices;
  preselect(choices);
  setUpToolbar();
  // A touch screen fits its window unless the address chose a size.
  tolvaraTouch.setUp(() => {
    if (!query.fit && choices.width === null && tolvara.settings === null)
      document.getElementById("setup").elements.size.value = kFitSize;
  });
  if (choices.play)
    return start(choices);
  const form = document.getElementById("setup");
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    start(choices);
  });
  document.getElementById("cancel").addEventListener("click", cancel);
  form.hidden = false;
  showStatus("");
  setState("ready");
  document.getElementById("accept").focus();
}

// The browser may take the page's drawing context away (a driver reset, too
// many pages drawing). The game goes on unseen, so that its edits can still
// be saved; the player is told what happened and what to do.
function onDrawingLost(event) {
  tolvara.drawingLost = true;
  showStatus("The browser took this page's drawing away (WebGL context lost): the town is " +
             "no longer drawn. Save your edits with Ctrl+S, then reload the page to play on.",
             true);
  logLine("tolvara: WebGL context lost: " + (event.statusMessage || "no reason given"));
}
document.getElementById("canvas").addEventListener("webglcontextlost", onDrawingLost);

// A measurement may set window.tolvaraMeasuring = {NAME: value} before the page
// runs: those environment variables of the game (TOLVARA_FRAME_PASSES,
// TOLVARA_WORLD_REFERENCE, TOLVARA_REPORT_FRAMES) are set before its main().
function setMeasuringEnvironment() {
  for (const [name, value] of Object.entries(window.tolvaraMeasuring || {}))
    if (/^TOLVARA_(FRAME_PASSES|WORLD_REFERENCE|REPORT_FRAMES)$/.test(name))
      ENV[name] = String(value);
}

// What the game says on stderr that went wrong, as opposed to what it did.
const kTroubleWords = /\b(cannot|could not|couldn't|not saved|no screenshot|error|failed|refused|not kept|not loaded)\b/i;

// Start-up's steps as the page sees them, performance marks named
// "tolvara: STEP" for a measurement to read (tests/web/startup_bench.mjs).
function markStep(step) {
  if (performance.mark)
    performance.mark("tolvara: " + step);
}

var Module = {
  // The code gamecode.js compiled as it arrived.
  instantiateWasm: tolvaraGameCode.instantiate,
  preRun: [() => markStep("wasm and data in"), setMeasuringEnvironment],
  // The game's own lines are for the developer's console, not the page.
  print: (text) => console.log(text),
  printErr: (text) => (kTroubleWords.test(text) ? console.error : console.info)(text),
  postRun: [onWasmReady],
  onFirstFrame: onFirstFrame,
  onGameEnded: onGameEnded,
  showMessageBox: showMessageBox,
  canvas: document.getElementById("canvas"),
  onAbort: (what) => {
    fail("The page stopped: " + what);
    siteFilesIn();
  },
};
window.Module = Module;

// The site kept for playing without a network (sw.js), where the browser
// allows it (HTTPS, or 127.0.0.1 and localhost). sw.js itself is always
// asked of the server, so a new build is found on the next visit. When the
// worker has the new build whole, it waits for this page to have every file
// of its own (the wasm's main() has run): a page with no game under way then
// hands over and reloads into the new build at once; one playing says that a
// reload plays the new build.
const siteUpdate = { filesIn: false, waiting: null, handingOver: false };

function offerNewBuild(registration) {
  siteUpdate.waiting = registration;
  if (!siteUpdate.filesIn || !registration.waiting || document.getElementById("new-build"))
    return;
  if (["loading", "ready", "cancelled", "failed"].includes(document.body.dataset.state))
    return handOverToNewBuild(registration);
  const notice = document.createElement("p");
  notice.id = "new-build";
  notice.setAttribute("role", "status");
  notice.textContent = "A new version of Tolvara is ready. ";
  const reload = document.createElement("button");
  reload.type = "button";
  reload.textContent = "Reload to play it";
  reload.addEventListener("click", () => handOverToNewBuild(registration));
  notice.appendChild(reload);
  document.getElementById("status").before(notice);
}

function handOverToNewBuild(registration) {
  siteUpdate.handingOver = true;
  registration.waiting.postMessage({ type: "take-over" });
}

function siteFilesIn() {
  siteUpdate.filesIn = true;
  if (siteUpdate.waiting)
    offerNewBuild(siteUpdate.waiting);
}

if ("serviceWorker" in navigator && window.isSecureContext)
  window.addEventListener("load", () => {
    navigator.serviceWorker.addEventListener("controllerchange", () => {
      if (siteUpdate.handingOver)
        window.location.reload();
    });
    navigator.serviceWorker.register("sw.js", { updateViaCache: "none" }).then((registration) => {
      const watched = new Set();
      const whenInstalled = (worker) => {
        if (!worker || watched.has(worker))
          return;
        watched.add(worker);
        worker.addEventListener("statechange", () => {
          if (worker.state === "installed" && navigator.serviceWorker.controller)
            offerNewBuild(registration);
        });
      };
      if (registration.waiting && navigator.serviceWorker.controller)
        offerNewBuild(registration);
      whenInstalled(registration.installing);
      registration.addEventListener("updatefound", () => whenInstalled(registration.installing));
      // The browser looks for a new sw.js in its own time; this visit asks now.
      registration.update().catch(() => {});
    }).catch(
      (error) => console.warn("tolvara: the site is not kept for offline play: " + error));
  });
