// help.js: the controls at hand. F1 or the Help button shows (and hides) a
// panel over the page with every key, mouse, controller and touch control,
// the game's own table (TolvaraControls, the one --help, the README and the
// man page are made from).
"use strict";

const tolvaraHelp = (() => {
  let built = false;
  // How walking and placing share the touch screen, under its table.
  const kTouchSharing = "In edit mode a tap places the piece wherever it lands; a thumb " +
                        "that moves walks (left half) or looks (right half).";

  function build(panel) {
    const sections = JSON.parse(Module.ccall("TolvaraControls", "string", [], []));
    const close = document.createElement("button");
    close.type = "button";
    close.id = "help-close";
    close.textContent = "Close (F1)";
    close.addEventListener("click", () => toggle(false));
    panel.append(close);
    for (const section of sections) {
      const title = document.createElement("h2");
      title.textContent = section.title;
      const table = document.createElement("table");
      for (const [input, action] of section.rows) {
        const row = table.insertRow();
        row.insertCell().textContent = input;
        row.insertCell().textContent = action;
      }
      panel.append(title, table);
      if (section.rows.some(([input]) => input === "Left thumb")) {
        const sharing = document.createElement("p");
        sharing.className = "touch-sharing";
        sharing.textContent = kTouchSharing;
        panel.append(sharing);
      }
    }
    built = true;
  }

  // Shows the panel (on true), hides it (false) or turns it over.
  function toggle(show) {
    const panel = document.getElementById("help");
    if (!built)
      build(panel);
    panel.hidden = show === undefined ? !panel.hidden : !show;
    if (panel.hidden)
      document.getElementById("canvas").focus({ preventScroll: true });
  }

  // F1 is the page's: caught before the game's key handlers see it.
  window.addEventListener("keydown", (event) => {
    if (event.code !== "F1" || typeof Module === "undefined" || !Module.calledRun)
      return;
    event.preventDefault();
    event.stopPropagation();
    if (!event.repeat)
      toggle();
  }, true);
  window.addEventListener("keyup", (event) => {
    if (event.code === "F1")
      event.stopPropagation();
  }, true);

  return { toggle, get shown() { return !document.getElementById("help").hidden; } };
})();
window.tolvaraHelp = tolvaraHelp;
