// offers.js: a line the page offers under the town's line, with a button an
// action (a town saved in this browser, unsaved edits to restore, a copy kept
// beside another tab's save). The buttons keep the keyboard with the game:
// a press never takes the focus.
"use strict";

(function () {
  // A line the page offers, with a button per action: { label, name, run }.
  // An action that returns true leaves the line in place.
  function offer(text, actions) {
    const row = document.createElement("div");
    row.className = "town-offer";
    const words = document.createElement("span");
    words.textContent = text;
    row.append(words);
    for (const action of actions) {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = action.label;
      button.dataset.action = action.name;
      button.addEventListener("mousedown", (event) => event.preventDefault());
      button.addEventListener("click", async () => {
        if (!(await action.run()))
          row.remove();
      });
      row.append(" ", button);
    }
    document.getElementById("town-offers").append(row);
    return row;
  }

  window.TolvaraOffer = offer;
})();
