// towncontrols.js: the toolbar's town controls. They download the two level
// files as a save would write them, load a pair from the player's disk (as
// F5 reads them, and checked as tolvara-level checks them: refused with
// unsaved edits, and a bad file leaves the town as it was), make a link that
// opens this town, and go back to the shipped town. An F12 picture comes
// here from the wasm and is downloaded. The town's state, its messages and
// its store are town.js's (window.TolvaraTown).
"use strict";

(function () {
  const link = window.TolvaraTownLink;
  const clause = window.TolvaraTownStore.clause;
  const shared = window.TolvaraTown;
  const { town, say, tellOtherTabs, kLoadedFolder, download, levelFile, gameRunning,
          loadFolder } = shared;

  Module.onPictureSaved = (path, bytes) => {
    download(path.slice(path.lastIndexOf("/") + 1), bytes, "image/png");
    say("Screenshot downloaded.");
  };

  function downloadLevel(storey) {
    if (!gameRunning())
      return;
    try {
      download(link.kFileNames[storey], levelFile(storey), "application/octet-stream");
    } catch (error) {
      say("Cannot download " + link.kFileNames[storey] + ": " + clause(error.message) + ".", true);
    }
  }

  async function loadChosenFiles(input) {
    const files = [...input.files];
    input.value = ""; // the same files chosen again are read again
    if (!gameRunning())
      return;
    const names = files.map((file) => file.name);
    const byName = link.kFileNames.map((name) =>
      files.find((file) => file.name.toLowerCase() === name.toLowerCase()));
    if (files.length !== 2 || byName.includes(undefined))
      return say("Choose the two level files together, Level.dat and Level2.dat (chosen: " +
                 (names.length ? names.join(", ") : "none") + ").", true);
    const fs = Module.FS;
    fs.mkdirTree(kLoadedFolder);
    try {
      for (let n = 0; n < 2; n++) {
        // One byte past the level reader's limit is enough to say a file is
        // too large, and no file costs more than that.
        const bytes = new Uint8Array(await byName[n].slice(0, link.kLevelByteLimit + 1)
                                                  .arrayBuffer());
        fs.writeFile(kLoadedFolder + "/" + link.kFileNames[n], bytes);
      }
      if (loadFolder(kLoadedFolder, "the files")) {
        const findings = Module.ccall("TolvaraLoadFindings", "string", [], []);
        say("Loaded Level.dat and Level2.dat from your disk. Save them (F2, Ctrl+S) to keep " +
            "them in this browser." + (findings ? " The level check found: " + findings + "." : ""));
      }
    } catch (error) {
      say("Cannot load the files: " + error.message + "; the town stays as it was.", true);
    } finally {
      for (const name of link.kFileNames)
        try { fs.unlink(kLoadedFolder + "/" + name); } catch (error) { /* not written */ }
    }
  }

  async function share() {
    if (!gameRunning())
      return;
    let fragment;
    try {
      fragment = await link.encodeTown(levelFile(0), levelFile(1));
    } catch (error) {
      return say("Cannot make a link: " + clause(error.message) + ".", true);
    }
    if (fragment.length > link.kMaxFragmentLength)
      return say("The town is too large for a link (" + fragment.length + " characters, the " +
                 "limit is " + link.kMaxFragmentLength + "): download its files instead.", true);
    const url = window.location.origin + window.location.pathname + window.location.search +
                "#" + fragment;
    town.link = url;
    const field = document.getElementById("town-link");
    field.value = url;
    field.hidden = false;
    field.select();
    try {
      await navigator.clipboard.writeText(url);
      say("The town's link is copied (" + url.length + " characters).");
    } catch (error) {
      say("Copy the town's link from the field below (" + url.length + " characters).");
    }
  }

  function backToShipped() {
    if (!gameRunning())
      return;
    if (!window.confirm("Go back to the shipped town? The town saved in this browser is " +
                        "removed."))
      return;
    if (!loadFolder("/Data", "the shipped town"))
      return;
    Module.ccall("TolvaraForgetTown", "string", [], []);
    if (link.carriesTown(window.location.hash))
      history.replaceState(null, "", window.location.pathname + window.location.search);
    town.source = "shipped";
    const store = shared.store();
    if (store === null)
      return say("The shipped town; towns cannot be kept in this browser (" +
                 (town.storageError || "its storage has not answered") + ").", true);
    store.forget(town.version).then((result) => {
      town.version = result.version;
      if (!result.forgotten)
        return say("The shipped town is open, but another tab saved the town since this one " +
                   "opened it: that town stays saved in this browser.", true);
      tellOtherTabs(result);
      say("The shipped town; nothing is saved in this browser any more.");
    }, (error) => say("The shipped town is open, but the saved town cannot be removed from " +
                      "this browser: " + clause(error.message) + ".", true));
  }

  function setUpControls() {
    const keepFocus = (element) =>
      element.addEventListener("mousedown", (event) => event.preventDefault());
    const buttons = {
      "town-download-one": () => downloadLevel(0),
      "town-download-two": () => downloadLevel(1),
      "town-share": share,
      "town-shipped": backToShipped,
    };
    for (const [id, action] of Object.entries(buttons)) {
      const button = document.getElementById(id);
      keepFocus(button);
      button.addEventListener("click", action);
    }
    const input = document.getElementById("town-load");
    input.addEventListener("change", () => loadChosenFiles(input));
  }

  setUpControls();
})();
