// town.js: the town's storage and sharing in the page.
//
// Before the wasm's main() runs (Module.preRun) it mounts the browser's
// storage (emscripten's IDBFS, on IndexedDB) at /saved and reads the saved
// town from it, and unpacks a town carried by the address's fragment
// (townlink.js) into /town/link; the wasm then chooses, as the game starts,
// the link's town, else the saved one, else the shipped one (web/TownPage).
// After each Ctrl+S the wasm has copied the level files into /saved, and
// this writes them to IndexedDB. The toolbar's controls download the two
// level files as a save would write them, load a pair from the player's disk
// (as F5 reads them: refused with unsaved edits, and a bad file leaves the
// town as it was), make a link that opens this town, and go back to the
// shipped town. An F12 picture comes here from the wasm and is downloaded.
// window.tolvara.town is what the tests read.
"use strict";

(function () {
  const link = window.TolvaraTownLink;
  const kSavedFolder = "/saved";
  const kLinkFolder = "/town/link";
  const kLoadedFolder = "/town/loaded";

  const town = {
    source: null,      // the town opened: "link", "saved" or "shipped"
    linkError: null,   // why the address's town could not be opened
    storageError: null, // why the browser's storage cannot keep a town
    saves: 0,          // saves written to IndexedDB
    message: "",       // the last thing said on the town's line
    link: null,        // the last link made
    // A level file (0: Level.dat, 1: Level2.dat) as a save would write it.
    levelFile: (storey) => levelFile(storey),
  };
  window.tolvara.town = town;

  function say(text, isError) {
    town.message = text;
    const line = document.getElementById("town-status");
    line.textContent = text;
    line.classList.toggle("error", Boolean(isError));
  }

  // ---- Before main(): the storage and the link ------------------------------

  function mountStorage() {
    const fs = Module.FS;
    fs.mkdir(kSavedFolder);
    try {
      fs.mount(fs.filesystems.IDBFS, {}, kSavedFolder);
    } catch (error) {
      town.storageError = String(error);
      return;
    }
    Module.addRunDependency("tolvara-saved-town");
    fs.syncfs(true, (error) => {
      if (error)
        town.storageError = "the browser's storage cannot be read (" + error + ")";
      Module.removeRunDependency("tolvara-saved-town");
    });
  }

  function unpackLink() {
    const fragment = window.location.hash;
    if (!link.carriesTown(fragment))
      return;
    Module.addRunDependency("tolvara-link-town");
    link.decodeTown(fragment).then((files) => {
      Module.FS.mkdirTree(kLinkFolder);
      files.forEach((bytes, n) =>
        Module.FS.writeFile(kLinkFolder + "/" + link.kFileNames[n], bytes));
      Module.townLinkState = 1;
    }).catch((error) => {
      town.linkError = error.message;
      Module.townLinkState = 2;
    }).finally(() => Module.removeRunDependency("tolvara-link-town"));
  }

  Module.townLinkState = 0;
  Module.preRun = [].concat(Module.preRun || [], [mountStorage, unpackLink]);

  // ---- What the wasm tells --------------------------------------------------

  // The game is starting with this town in its play folder.
  Module.onTownChosen = (source, problem) => {
    town.source = source;
    if (town.linkError !== null)
      say("The link's town cannot be opened: " + town.linkError + ". The shipped town opens.",
          true);
    else if (problem !== "")
      say("The " + (source === "link" ? "link's" : "saved") + " town cannot be opened: " +
          problem + ". The shipped town opens.", true);
    else if (source === "link")
      say("This is the town of the link. Your saved town stays as it is until you save " +
          "(F2, Ctrl+S).");
    else if (source === "saved")
      say("Your town, as saved in this browser.");
    if (town.storageError !== null)
      say(town.message + " Towns cannot be saved in this browser: " + town.storageError + ".",
          true);
  };

  // Ctrl+S saved the level files and the wasm copied them into the storage
  // (or says why it could not): now into IndexedDB.
  Module.onTownSaved = (reason) => {
    if (reason !== "")
      return say("Saved in the game, but not kept in this browser: " + reason + ".", true);
    if (town.storageError !== null)
      return say("Saved in the game, but this browser cannot keep it: " + town.storageError +
                 ".", true);
    Module.FS.syncfs(false, (error) => {
      if (error)
        return say("Saved in the game, but not kept in this browser (" + error + ").", true);
      town.saves++;
      town.source = "saved";
      // The link's town is the saved one now: a reload opens what was saved.
      if (link.carriesTown(window.location.hash))
        history.replaceState(null, "", window.location.pathname + window.location.search);
      say("Saved in this browser: the page opens this town next time.");
    });
  };

  Module.onPictureSaved = (path, bytes) => {
    download(path.slice(path.lastIndexOf("/") + 1), bytes, "image/png");
    say("Screenshot downloaded.");
  };

  // ---- The controls ---------------------------------------------------------

  function download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type: type }));
    const anchor = document.createElement("a");
    anchor.href = url;
    anchor.download = name;
    document.body.append(anchor);
    anchor.click();
    anchor.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // A level file's bytes, or throws why not.
  function levelFile(storey) {
    const at = Module.ccall("TolvaraLevelFile", "number", ["number"], [storey]);
    if (at === 0)
      throw new Error(Module.ccall("TolvaraLevelFileProblem", "string", [], []));
    const size = Module.ccall("TolvaraLevelFileSize", "number", [], []);
    return Module.HEAPU8.slice(at, at + size);
  }

  function gameRunning() {
    if (window.tolvara.running())
      return true;
    say("Start the game first.", true);
    return false;
  }

  function downloadLevel(storey) {
    if (!gameRunning())
      return;
    try {
      download(link.kFileNames[storey], levelFile(storey), "application/octet-stream");
    } catch (error) {
      say("Cannot download " + link.kFileNames[storey] + ": " + error.message + ".", true);
    }
  }

  // Loads a pair into the running game (the wasm reads them as F5 does).
  // Returns whether it did; says why not.
  function loadFolder(folder, what) {
    const reason = Module.ccall("TolvaraLoadLevels", "string", ["string"], [folder]);
    if (reason !== "") {
      say("Cannot load " + what + ": " + reason.split(kLoadedFolder + "/").join("") +
          "; the town stays as it was.", true);
      return false;
    }
    return true;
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
      if (loadFolder(kLoadedFolder, "the files"))
        say("Loaded Level.dat and Level2.dat from your disk. Save them (F2, Ctrl+S) to keep " +
            "them in this browser.");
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
      return say("Cannot make a link: " + error.message + ".", true);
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
    const reason = Module.ccall("TolvaraForgetTown", "string", [], []);
    if (reason !== "")
      return say("The shipped town is open, but the saved town cannot be removed: " + reason +
                 ".", true);
    if (link.carriesTown(window.location.hash))
      history.replaceState(null, "", window.location.pathname + window.location.search);
    Module.FS.syncfs(false, (error) => {
      town.source = "shipped";
      if (error)
        return say("The shipped town is open, but the browser's storage was not written (" +
                   error + ").", true);
      town.saves++;
      say("The shipped town; nothing is saved in this browser any more.");
    });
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
