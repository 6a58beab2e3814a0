// town.js: the town's storage and sharing in the page.
//
// Before the wasm's main() runs (Module.preRun) it reads the page's store of
// towns (townstore.js, on IndexedDB) and puts the saved town into /saved, and
// unpacks a town carried by the address's fragment (townlink.js) into
// /town/link; the wasm then chooses, as the game starts, the link's town,
// else the saved one, else the shipped one (web/TownPage). After each Ctrl+S
// the wasm hands over the saved pair and this keeps it in the store: "Saved
// in this browser" once the store's transaction is complete, else why not;
// where another tab saved in between, ours goes beside theirs as .mine and
// both are offered. Other tabs hear of a save (BroadcastChannel). Edits not
// yet saved are kept in the store within a second as .unsaved, also when the
// game ends, and the next visit offers them back; closing the tab with such
// edits asks first. The game does not wait long for the store: when it
// answers late the game starts on the shipped (or the link's) town, saves
// wait for the store, and the saved town is offered once it is read. A
// store lost to a newer page in another tab is opened again where it can
// be, else the page says a reload mends it; a failure to keep edits is said
// once. Everything read back (a kept record, another tab's news) is checked
// before use, and a kept pair is checked as Load checks a pair before it is
// played or restored. The toolbar's town controls are towncontrols.js's.
// window.tolvara.town is what the tests read.
"use strict";

(function () {
  const link = window.TolvaraTownLink;
  const offer = window.TolvaraOffer;
  const kSavedFolder = "/saved";
  const kLinkFolder = "/town/link";
  const kLoadedFolder = "/town/loaded";
  // Where the wasm puts the pair of a save for this page to keep.
  const kSavingFolder = "/town/saving";
  // How often the page looks for edits to keep (ms): within a second of each.
  const kKeepEditsEveryMs = 400;
  const kChannelName = "tolvara-town";
  // How long the game's start waits for the store (ms) before it starts
  // without it: the store answers in a few milliseconds when it is well.
  const kStoreWaitMs = 3000;
  // The version of a tab that started before it could read the saved town:
  // never the stored one, so its saves go beside the saved town as .mine.
  const kUnreadVersion = -1;
  const clause = window.TolvaraTownStore.clause;

  const town = {
    source: null,      // the town opened: "link", "saved" or "shipped"
    linkError: null,   // why the address's town could not be opened
    linkChecked: null, // whether the link's town carried a checksum (and it held)
    storageError: null, // why the browser's storage cannot keep a town
    saves: 0,          // saves kept in the store as the saved town
    mines: 0,          // saves kept beside another tab's as .mine
    failures: 0,       // saves the store did not keep
    lastSaveMs: null,  // from the save's start in the game to its transaction's complete
    version: 0,        // the saved town's version this tab opened or last saved
    otherSaves: 0,     // saves of other tabs heard of
    message: "",       // the last thing said on the town's line
    link: null,        // the last link made
    unsavedKept: null, // when this tab's unsaved edits were last kept (ms since 1970)
    // A level file (0: Level.dat, 1: Level2.dat) as a save would write it.
    levelFile: (storey) => levelFile(storey),
    // What the page offers: [{ text, actions: [names] }].
    offers: () => [...document.querySelectorAll("#town-offers .town-offer")].map((row) => ({
      text: row.firstChild.textContent,
      actions: [...row.querySelectorAll("button")].map((button) => button.dataset.action),
    })),
  };
  window.tolvara.town = town;

  // This tab's name in the store, and the Web Lock it holds while its game
  // lives (so that another tab does not offer its unsaved edits back). A game
  // ended with unsaved edits leaves them under its name, and the tab's next
  // game (Play again) takes a new one.
  const newTabName = () => Date.now().toString(36) + "-" + Math.random().toString(36).slice(2, 8);
  let tab = newTabName();
  const kTabLockPrefix = "tolvara-tab-";
  let store = null;         // the TownStore, once open
  let storeAnswer = null;   // the store's open and first read: resolves with the store or rejects
  let storeAnswered = false; // whether storeAnswer has settled
  let gameStarted = false;  // whether the game chose its town (onTownChosen)
  let savesInTurn = Promise.resolve(); // saves kept one after the other
  let keepFailing = false;  // the last keeping of unsaved edits failed (said once)
  let kept = null;          // what the store held at the start (readAll)
  let keptEdits = null;     // the pair last kept as this tab's .unsaved
  let keepingEdits = false; // a keep of unsaved edits in flight
  let unkept = false;       // the game saved a pair the store did not keep
  let saving = 0;           // saves in flight
  let releaseTabLock = () => {}; // lets go of this tab's lock: its .unsaved is for others now

  function say(text, isError) {
    town.message = text;
    const line = document.getElementById("town-status");
    line.textContent = text;
    line.classList.toggle("error", Boolean(isError));
  }

  const when = (ms) => new Date(ms).toLocaleString();
  const sameBytes = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);

  function writePair(folder, one, two) {
    Module.FS.mkdirTree(folder);
    Module.FS.writeFile(folder + "/" + link.kFileNames[0], one);
    Module.FS.writeFile(folder + "/" + link.kFileNames[1], two);
  }

  // ---- Before main(): the store and the link --------------------------------

  async function readStore() {
    const opened = await window.TolvaraTownStore.openTownStore();
    opened.onLost = storeLost;
    const [all, held] = await Promise.all([opened.readAll(), liveTabs()]);
    // Other tabs still open keep their own unsaved edits.
    all.unsaved = all.unsaved.filter((record) => !held.has(kTabLockPrefix + record.tab));
    return { opened, all };
  }

  // The store's answer: before the game chose its town, the saved town is
  // there for it; after (the store answered late), it is offered.
  function storeRead({ opened, all }) {
    store = opened;
    kept = all;
    if (!gameStarted) {
      town.version = all.version;
      // A damaged record is not played (onTownChosen says why).
      if (all.saved && !all.saved.problem)
        writePair(kSavedFolder, all.saved.one, all.saved.two);
      return;
    }
    // The game plays the shipped town or a link's: a save of it replaces
    // the saved town only where the player could see that there was none.
    town.version = all.saved && town.source !== "link" ? kUnreadVersion : all.version;
    if (all.saved && !all.saved.problem)
      offer("The town saved in this browser could be read only after the game started: " +
            "the game plays " + (town.source === "link" ? "the link's town" : "the shipped town") +
            (town.version === kUnreadVersion ? ", and a save of it is kept beside the saved town" +
                                               " (.mine)" : "") + ".",
            [{ label: "Open the saved town", name: "open-saved", run: openSaved }]);
    offerWhatWasKept();
  }

  function storeFailed(error) {
    store = null;
    kept = null;
    town.storageError = clause(error.message);
    if (gameStarted)
      sayStorageError();
  }

  function sayStorageError() {
    say((town.message ? town.message + " " : "") + "Towns cannot be kept in this browser: " +
        town.storageError + "; the game plays, and the level files can be downloaded.", true);
  }

  // The store was lost for good (a newer page took it): said plainly, once.
  function storeLost(why) {
    say("Your town and edits can no longer be kept in this browser: " + why + ". Until then " +
        "they stay in the game; download the level files first, as a reload drops what this " +
        "tab could not keep.", true);
  }

  // Takes this tab's lock, where the browser has Web Locks.
  function holdTabLock() {
    if (navigator.locks && navigator.locks.request)
      navigator.locks.request(kTabLockPrefix + tab,
                              () => new Promise((resolve) => { releaseTabLock = resolve; }));
  }

  // The names of the Web Locks held now, where the browser has them.
  async function liveTabs() {
    if (!navigator.locks || !navigator.locks.query)
      return new Set();
    holdTabLock();
    const state = await navigator.locks.query();
    return new Set(state.held.map((lock) => lock.name));
  }

  // The game waits for the store at most kStoreWaitMs; a store that answers
  // later catches up (storeRead).
  function openStore() {
    Module.FS.mkdir(kSavedFolder);
    Module.FS.mkdirTree(kSavingFolder);
    Module.addRunDependency("tolvara-saved-town");
    let waiting = true;
    const stopWaiting = () => {
      if (waiting)
        Module.removeRunDependency("tolvara-saved-town");
      waiting = false;
    };
    const timer = setTimeout(stopWaiting, kStoreWaitMs);
    storeAnswer = readStore().then(storeRead).then(() => store);
    storeAnswer.catch(storeFailed).finally(() => {
      storeAnswered = true;
      clearTimeout(timer);
      stopWaiting();
    });
  }

  function unpackLink() {
    const fragment = window.location.hash;
    if (!link.carriesTown(fragment))
      return;
    Module.addRunDependency("tolvara-link-town");
    link.openTown(fragment).then((opened) => {
      Module.FS.mkdirTree(kLinkFolder);
      opened.files.forEach((bytes, n) =>
        Module.FS.writeFile(kLinkFolder + "/" + link.kFileNames[n], bytes));
      town.linkChecked = opened.checked;
      Module.townLinkState = 1;
    }).catch((error) => {
      town.linkError = error.message;
      Module.townLinkState = 2;
    }).finally(() => Module.removeRunDependency("tolvara-link-town"));
  }

  Module.townLinkState = 0;
  Module.preRun = [].concat(Module.preRun || [], [openStore, unpackLink]);

  // ---- What the wasm tells --------------------------------------------------

  // The game is starting with this town in its play folder.
  Module.onTownChosen = (source, problem, findings) => {
    town.source = source;
    gameStarted = true;
    if (town.linkError !== null)
      say("The link's town cannot be opened: " + town.linkError + ". The shipped town opens.",
          true);
    else if (problem !== "")
      say("The " + (Module.townLinkState === 1 ? "link's" : "saved") + " town cannot be opened: " +
          problem + ". The shipped town opens.", true);
    else if (source === "link")
      say("This is the town of the link" +
          (town.linkChecked ? "" : " (an old link: it carries no check that it came whole)") +
          ". Your saved town stays as it is until you save (F2, Ctrl+S)." +
          (findings ? " The level check found: " + findings + "." : ""));
    else if (source === "saved")
      say("Your town, as saved in this browser.");
    else if (kept && kept.saved && kept.saved.problem)
      say("The saved town cannot be opened: the record in this browser is damaged (" +
          kept.saved.problem + "). The shipped town opens.", true);
    if (!storeAnswered)
      say((town.message ? town.message + " " : "") + "This browser's storage has not answered " +
          "yet: the game starts without it, and a save waits for it.", true);
    else if (town.storageError !== null)
      sayStorageError();
    if (kept)
      offerWhatWasKept();
    setInterval(keepEdits, kKeepEditsEveryMs);
  };

  // The game wrote a save into its play folder; the wasm copied the pair
  // into kSavingFolder (or says why it could not): now into the store.
  Module.onTownSaved = (reason, startedAt) => {
    if (reason !== "")
      return notSaved(reason);
    if (storeAnswered && store === null)
      return notSaved("towns cannot be kept in this browser (" + town.storageError + ")");
    let one, two;
    try {
      [one, two] = link.kFileNames.map((name) => Module.FS.readFile(kSavingFolder + "/" + name));
    } catch (error) {
      return notSaved("the saved files cannot be read back (" + error + ")");
    }
    saving++;
    if (!storeAnswered) {
      // Kept once the store answers; until then the game holds the edits.
      unkept = true;
      tellGame("saved in the game; waiting for this browser's storage...");
      say("Saved in the game. This browser's storage has not answered yet: the town is kept " +
          "there once it does; until then your edits are only in the game.", true);
    }
    savesInTurn = savesInTurn.then(() => storeAnswer).then(() => keepSave(one, two, startedAt),
      (error) => notSaved("towns cannot be kept in this browser (" + clause(error.message) + ")"))
      .finally(() => saving--);
  };

  // Keeps a pair the game saved in the store: the saved town, or .mine.
  function keepSave(one, two, startedAt) {
    return store.save(tab, one, two, town.version).then((result) => {
      town.lastSaveMs = Math.round(performance.now() - startedAt);
      unkept = false;
      keptEdits = null;
      if (result.kept === "mine")
        return keptBeside(one, two, result);
      town.version = result.version;
      town.saves++;
      town.source = "saved";
      tellOtherTabs(result);
      // The link's town is the saved one now: a reload opens what was saved.
      if (link.carriesTown(window.location.hash))
        history.replaceState(null, "", window.location.pathname + window.location.search);
      tellGame("saved in this browser");
      say("Saved in this browser: the page opens this town next time.");
    }, (error) => notSaved(error.message));
  }

  // The game's own line says what became of its save.
  function tellGame(text) {
    Module.ccall("TolvaraTownKept", null, ["string"], [text]);
  }

  function notSaved(reason) {
    const why = clause(reason);
    town.failures++;
    unkept = true;
    tellGame("NOT saved in this browser: " + why);
    say("Not saved in this browser: " + why + ". The town saved here is as it was; your edits " +
        "are still in the game (download the level files to keep them).", true);
  }

  // Another tab saved since this one opened (or last saved) the town: ours
  // is kept beside theirs, and both are offered.
  function keptBeside(one, two, result) {
    town.mines++;
    tellGame("another tab saved first: yours kept beside it as .mine");
    say("Another tab saved the town since this one opened it: theirs stays the saved town, " +
        "and yours is kept beside it in this browser (.mine). Open either, or download yours.",
        true);
    offerMine({ tab, one, two, savedAt: result.savedAt, over: result.version });
  }

  function offerMine(mine) {
    offer("Your town of " + when(mine.savedAt) + " is kept beside the saved town (.mine):", [
      { label: "Open the saved town", name: "open-saved", run: openSaved },
      { label: "Open yours", name: "open-mine",
        run: () => openPair(mine.one, mine.two, "your town (.mine)") },
      { label: "Download yours", name: "download-mine", run: () => {
        download(link.kFileNames[0], mine.one, "application/octet-stream");
        download(link.kFileNames[1], mine.two, "application/octet-stream");
        return true;
      } },
      { label: "Forget yours", name: "forget-mine", run: () => store.drop("mine", mine.tab) },
    ]);
  }

  // Plays a pair (as Load does) and takes the saved town's version as this
  // tab's: the player has seen both, and a save now replaces the saved one.
  // Returns true (keeping the offer) when refused.
  async function openPair(one, two, what) {
    if (!gameRunning())
      return true;
    writePair(kLoadedFolder, one, two);
    const loaded = loadFolder(kLoadedFolder, what);
    if (loaded) {
      town.version = (await store.readAll()).version;
      say("Playing " + what + "; a save (Ctrl+S) makes it the saved town.");
    }
    return !loaded;
  }

  async function openSaved() {
    const all = await store.readAll();
    if (!all.saved || all.saved.problem) {
      say(all.saved ? "The saved town cannot be opened: the record in this browser is damaged (" +
                      all.saved.problem + ")." : "No town is saved in this browser now.", true);
      return true;
    }
    return openPair(all.saved.one, all.saved.two, "the saved town");
  }

  // ---- Other tabs -------------------------------------------------------------

  const channel = typeof BroadcastChannel === "function" ? new BroadcastChannel(kChannelName)
                                                        : null;
  function tellOtherTabs(result) {
    if (channel)
      channel.postMessage({ tab, version: result.version, savedAt: result.savedAt });
  }
  if (channel)
    channel.onmessage = (event) => {
      // Anything may come on the channel: only a save's news as this page
      // sends it is heard.
      const news = event.data;
      if (news === null || typeof news !== "object" || typeof news.tab !== "string" ||
          news.tab === tab || !Number.isSafeInteger(news.version) ||
          typeof news.savedAt !== "number" || Number.isNaN(new Date(news.savedAt).getTime()) ||
          news.version <= town.version)
        return;
      town.otherSaves++;
      say("The saved town changed in another tab (" + when(news.savedAt) + "). This tab's " +
          "town is as it was; saving here keeps yours beside theirs (.mine).");
    };

  // ---- Unsaved edits ------------------------------------------------------

  // A shared town's edits are the server's and together.js's to keep: they
  // are never this player's own unsaved edits.
  const inSharedTown = () => Boolean(window.tolvara.together) &&
    window.tolvara.together.inSharedTown();
  const hasUnsavedEdits = () => window.tolvara.running() && !inSharedTown() &&
    Module.ccall("TolvaraHasUnsavedEdits", "number", [], []) === 1;

  // Keeps the edits not yet in the store as this tab's .unsaved, or drops
  // the record once there are none (undone, or saved).
  function keepEdits() {
    if (store === null || keepingEdits || saving > 0 || !window.tolvara.running() ||
        inSharedTown())
      return;
    if (!hasUnsavedEdits() && !unkept) {
      if (keptEdits !== null) {
        keptEdits = null;
        store.drop("unsaved", tab).catch(() => {});
      }
      return;
    }
    let pair;
    try {
      pair = [levelFile(0), levelFile(1)];
    } catch (error) {
      return;
    }
    if (keptEdits !== null && sameBytes(pair[0], keptEdits[0]) && sameBytes(pair[1], keptEdits[1]))
      return;
    keepUnsaved(pair).catch(() => {});
  }

  // Keeps pair as this tab's .unsaved; a failure is said (once, until a
  // keeping works again) and passed on.
  function keepUnsaved(pair) {
    keepingEdits = true;
    return store.keepUnsaved(tab, pair[0], pair[1], town.version).then(() => {
      keptEdits = pair;
      keepFailing = false;
      town.unsavedKept = Date.now();
    }, (error) => {
      if (!keepFailing && store.lostReason === null)
        say("Your unsaved edits cannot be kept in this browser: " + clause(error.message) +
            ". They stay in the game: save them (F2, Ctrl+S) or download the level files.", true);
      keepFailing = true;
      throw error;
    }).finally(() => { keepingEdits = false; });
  }

  // The game ends with edits not saved (Escape): kept in the store, and the
  // page says where.
  Module.onUnsavedAtEnd = (one, two) => {
    const where = (text, isError) => {
      say(text, isError);
      showStatus("The game has ended. " + text, isError);
    };
    if (store === null)
      return where("Your unsaved edits cannot be kept in this browser (" +
                   (town.storageError || "its storage has not answered") + ").", true);
    // Kept under this game's name, which the tab's next game no longer
    // uses: that game's keeping neither replaces nor drops them.
    const ended = { tab, one, two, base: town.version };
    const release = releaseTabLock;
    releaseTabLock = () => {};
    tab = newTabName();
    keptEdits = null;
    store.keepUnsaved(ended.tab, one, two, ended.base).then(() => {
      town.unsavedKept = ended.savedAt = Date.now();
      release(); // the game is over here: another tab may offer them back
      holdTabLock();
      offerUnsaved(ended); // and so does this one, for Play again
      where("Your unsaved edits are kept in this browser (" + when(town.unsavedKept) +
            "): the page offers them back when you open it again.");
    }, (error) => {
      release();
      holdTabLock();
      where("Your unsaved edits could not be kept in this browser: " + clause(error.message) +
            ".", true);
    });
  };

  // Offers kept edits back: damaged ones only to discard, and edits made
  // over another town than the saved one (another tab saved or removed it
  // since) with the saved town beside them.
  function offerUnsaved(unsaved) {
    const discard = { label: "Discard", name: "discard",
                      run: () => store.drop("unsaved", unsaved.tab) };
    if (unsaved.problem)
      return offer("Unsaved edits are kept in this browser, but cannot be restored: the record " +
                   "is damaged (" + unsaved.problem + ").", [discard]);
    const restoreThem = { label: "Restore", name: "restore", run: () => restore(unsaved) };
    if (kept === null || unsaved.base === kept.version)
      return offer("Unsaved edits from " + when(unsaved.savedAt) + ":", [restoreThem, discard]);
    offer("Unsaved edits from " + when(unsaved.savedAt) + " were made over another town than " +
          "the one saved in this browser now (another tab saved or removed it since): " +
          "restored, they replace the town you see, and a save keeps them beside the saved " +
          "town (.mine).", [
      { label: "Open the saved town", name: "open-saved",
        run: async () => (await openSaved(), true) },
      restoreThem,
      { label: "Download them", name: "download-unsaved", run: () => {
        download(link.kFileNames[0], unsaved.one, "application/octet-stream");
        download(link.kFileNames[1], unsaved.two, "application/octet-stream");
        return true;
      } },
      discard,
    ]);
  }

  // What the store kept at the start besides the saved town: another
  // visit's unsaved edits (the latest) and towns kept beside it.
  function offerWhatWasKept() {
    const unsaved = kept.unsaved.sort((a, b) => b.savedAt - a.savedAt)[0];
    if (unsaved)
      offerUnsaved(unsaved);
    for (const mine of kept.mine)
      offerMine(mine);
  }

  // Puts the kept edits back as edits (not saved), over the town this tab
  // plays; a later save compares with the version they were made over.
  async function restore(unsaved) {
    if (!gameRunning())
      return true;
    if (unsaved.problem) {
      say("Cannot restore the unsaved edits: the record is damaged (" + unsaved.problem +
          "); it stays kept.", true);
      return true;
    }
    writePair(kLoadedFolder, unsaved.one, unsaved.two);
    const reason = Module.ccall("TolvaraRestoreEdits", "string", ["string"], [kLoadedFolder])
                         .split(kLoadedFolder + "/").join("");
    if (reason !== "") {
      say("Cannot restore the unsaved edits: " + reason + "; they stay kept.", true);
      return true;
    }
    const findings = Module.ccall("TolvaraLoadFindings", "string", [], []);
    const overAnother = kept !== null && unsaved.base !== kept.version;
    town.version = unsaved.base;
    // Kept as this tab's before the other record goes.
    await keepUnsaved([levelFile(0), levelFile(1)]).catch(() => {});
    if (unsaved.tab !== tab)
      await store.drop("unsaved", unsaved.tab).catch(() => {});
    say("The unsaved edits of " + when(unsaved.savedAt) + " are back; save them with Ctrl+S" +
        (overAnother ? " (kept beside the saved town, .mine: they were made over another town)"
                     : "") + "." + (findings ? " The level check found: " + findings + "." : ""));
    return false;
  }

  // Leaving the page with edits the store may not hold: the browser asks.
  window.addEventListener("beforeunload", (event) => {
    if (!(hasUnsavedEdits() || unkept || saving > 0))
      return;
    keepEdits();
    event.preventDefault();
    event.returnValue = "";
  });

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

  // What the toolbar's town controls (towncontrols.js) share with this.
  window.TolvaraTown = { town, say, tellOtherTabs, kLoadedFolder, download, levelFile,
                         gameRunning, loadFolder, store: () => store };
})();
