// help.js: the controls at hand. F1 or the Help button shows (and hides) a
// panel over the page with every key, mouse, controller and touch control,
// the game's own table (TolvaraControls, the one --help, the README and the
// man page are made from) in the page's words where the page does a key its
// own way. On a touch screen the touch controls come first and the close
// button names no key.
"use strict";

const tolvaraHelp = (() => {
  let sections = null;
  // How walking and placing share the touch screen, under its table.
  const kTouchSharing = "In edit mode a tap places the piece wherever it lands; a thumb " +
                        "that moves walks (left half) or looks (right half).";

  // The panel's contents for the screen in use: made again when touch mode
  // has started since.
  let builtForTouch = null;
  function build(panel) {
    if (sections === null)
      sections = JSON.parse(Module.ccall("TolvaraControls", "string", [], []));
    const touch = Boolean(window.tolvaraTouch && window.tolvaraTouch.state.on);
    if (builtForTouch === touch)
      return;
    const close = document.createElement("button");
    close.type = "button";
    close.id = "help-close";
    close.textContent = touch ? "Close" : "Close (F1)";
    close.addEventListener("click", () => toggle(false));
    const shown = touch ? [...sections.filter((s) => s.touch), ...sections.filter((s) => !s.touch)]
                        : sections;
    const parts = [close];
    for (const section of shown) {
      const title = document.createElement("h2");
      title.textContent = section.title;
      const table = document.createElement("table");
      for (const [input, action] of section.rows) {
        const row = table.insertRow();
        row.insertCell().textContent = input;
        row.insertCell().textContent = action;
      }
      parts.push(title, table);
      if (section.touch) {
        const sharing = document.createElement("p");
        sharing.className = "touch-sharing";
        sharing.textContent = kTouchSharing;
        parts.push(sharing);
      }
    }
    panel.replaceChildren(...parts);
    builtForTouch = touch;
  }

  // Shows the panel (on true), hides it (false) or turns it over.
  function toggle(show) {
    const panel = document.getElementById("help");
    const showing = show === undefined ? panel.hidden : show;
    if (showing) {
      build(panel);
      panel.scrollTop = 0;
    }
    panel.hidden = !showing;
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
