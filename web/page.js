// page.js: runs the page. Turns the address's query parameters into the
// game's command line options and has the wasm judge them by the desktop's
// rules; shows the setup form (or skips it for ?play); and keeps what the
// wasm read from the preloaded Data folder. The state of the page is in
// document.body.dataset.state: loading, ready, accepted, cancelled, failed.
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
const kMaxQueryLength = 1000;

const tolvara = {
  report: null,   // what the wasm read (TolvaraReport)
  settings: null, // the choices the game starts with, once accepted
  readyAfterMs: null,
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
  if (search.length > kMaxQueryLength)
    return { error: "The address's parameters are too long (over " + kMaxQueryLength +
                    " characters)." };
  const lines = [];
  for (const [name, value] of new URLSearchParams(search)) {
    const kind = Object.prototype.hasOwnProperty.call(kQueryOptions, name)
      ? kQueryOptions[name] : null;
    if (kind === null)
      return { error: "Unknown parameter '" + name + "' in the address: the page takes " +
                      Object.keys(kQueryOptions).join(", ") + "." };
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
  return { lines: lines };
}

// Sets the form's controls to the choices the address made; a choice not
// made keeps the dialog's default.
function preselect(choices) {
  const form = document.getElementById("setup");
  if (choices.fullScreen !== null)
    form.elements.fullscreen.checked = choices.fullScreen;
  if (choices.width !== null)
    form.elements.size.value = choices.width + "x" + choices.height;
  if (choices.colorBits !== null)
    form.elements.depth.value = String(choices.colorBits);
}

function start(choices) {
  const form = document.getElementById("setup");
  const [width, height] = form.elements.size.value.split("x").map(Number);
  tolvara.settings = {
    fullScreen: form.elements.fullscreen.checked,
    width: width,
    height: height,
    colorBits: Number(form.elements.depth.value),
    fps: choices.fps,
    mouseSensitivity: choices.mouseSensitivity === null ? 1 : choices.mouseSensitivity,
    invertMouse: choices.invertMouse,
  };
  form.hidden = true;
  const s = tolvara.settings;
  showStatus("Accepted: " + s.width + " x " + s.height + ", " + s.colorBits + " bit, " +
             (s.fullScreen ? "full screen" : "in the page") +
             ". The game itself does not run in a page yet; what it read is below.");
  setState("accepted");
}

function cancel() {
  document.getElementById("setup").hidden = true;
  showStatus("The game was not started.");
  setState("cancelled");
}

// Runs once the wasm's main() has read the Data folder.
function onWasmReady() {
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
  preselect(choices);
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

var Module = {
  print: (text) => {
    console.log(text);
    logLine(text);
  },
  printErr: (text) => {
    console.error(text);
    logLine(text);
  },
  postRun: [onWasmReady],
  onAbort: (what) => fail("The page stopped: " + what),
};
window.Module = Module;
