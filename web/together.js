// together.js: building a town together in the page. Reads ?join=ADDRESS
// (a town server's join address, ws:// or wss://) at the start: an address
// that is none (another scheme, too long, no town or key) is said on the
// town's line and the game plays the player's own town; a good one is joined
// as the game starts. "Build together" asks for a server's address, makes a
// town there of the town in the page (the wasm's TownTogether) and turns the
// page into that joined town: its address becomes the page's ?join=, so a
// reload joins it again. "Invite to build" and "Invite to watch" hand on the
// page's link with ?join= (copied where the browser allows it, else shown to
// select); a watcher has no build invite. The connection's state and the
// server's refusals are said on the town's line, as the page says its other
// news. Edits the server does not have yet are kept in the page's store
// (townstore.js's "shared.TOWN", apart from the player's own town) within a
// second, and a reload hands them back to the game, which sends them once
// joined. The name others in the town see is the field's by "Build
// together", held to the town's rules and kept in localStorage ("Player"
// when none is given). window.tolvara.together is what the tests read.
"use strict";

(function () {
  // Longer than any join address (the wasm takes 2048 characters): a
  // longer ?join= is refused before anything reads it.
  const kMaxJoinLength = 4096;
  const kStepEveryMs = 100;
  const kParameter = "join";
  // The name others in the town see when the player gives none, and where
  // the page keeps the one given (localStorage).
  const kPlayerName = "Player";
  const kNameKey = "tolvara.playerName";
  const kMaxNameLength = 24;
  const shared = window.TolvaraTown;

  const together = {
    address: null,     // the ?join= address the page was opened with, when good
    problem: null,     // why the ?join= address was refused
    state: "alone",    // alone, making, joining, joined (or what the game says)
    made: null,        // { build, watch }: the addresses of the town made here
    mayEdit: null,     // whether the joined town takes this player's edits
    invites: () => invites(),
    lastInvite: null,  // the link last handed on
    message: "",       // the last thing said about the shared town
    refusals: [],      // what the server refused, as said
    restored: 0,       // kept edits handed back to the game at the join
    keptAt: null,      // when the unsent edits were last kept (ms since 1970)
    inSharedTown: () => joinedTown !== null,
    name: () => playerName(), // the name the page joins with
  };
  window.tolvara.together = together;

  function say(text, isError) {
    together.message = text;
    shared.say(text, isError);
  }

  // ---- ?join= -------------------------------------------------------------

  // The ?join= text, as given, or null; read from the raw query, whatever
  // else it holds, with its own bound.
  function joinParameter() {
    const search = window.location.search;
    if (!search.includes(kParameter + "="))
      return null;
    let value = null;
    try {
      value = new URLSearchParams(search).get(kParameter);
    } catch (error) {
      return "";
    }
    return value;
  }

  // Why text is no address to join, or "" when it is one. The scheme and
  // the length are judged here; the rest by the game's own reader.
  function joinProblem(text) {
    if (text.length > kMaxJoinLength)
      return "the address is too long (" + text.length + " characters)";
    if (/[\u0000-\u001f\u007f]/.test(text))
      return "the address holds control characters";
    if (!/^wss?:\/\//i.test(text))
      return "only ws:// and wss:// addresses join a town";
    return Module.ccall("TolvaraReadJoinAddress", "string", ["string"], [text]);
  }

  // The page's link that joins address.
  const linkOf = (address) => window.location.origin + window.location.pathname + "?" +
                              kParameter + "=" + encodeURIComponent(address);

  // Once the wasm runs (the game may choose its town before main() ends):
  // the address judged; a good one is joined when the game starts.
  let joinRead = false;
  function readJoin() {
    if (joinRead)
      return;
    joinRead = true;
    const text = joinParameter();
    if (text === null)
      return;
    const problem = joinProblem(text);
    if (problem !== "") {
      together.problem = problem;
      return;
    }
    together.address = text;
  }

  // ---- Joining --------------------------------------------------------------

  // The kept edits are read before the join goes out: they carry the id the
  // game joined with before the reload, under which the server knows the
  // edits it stored already.
  function join(address) {
    together.state = "joining";
    together.mayEdit = null;
    showInvites();
    if (typeof Module._TolvaraJoinTown !== "function") {
      together.state = "alone";
      return say("This build of the game cannot join a shared town yet; it plays your own " +
                 "town.", true);
    }
    const town = new URLSearchParams(address.slice(address.indexOf("#") + 1)).get("town");
    readKept(town).then((kept) => {
      const why = Module.ccall("TolvaraJoinTown", "string", ["string", "string"],
                               [address, playerName()]);
      if (why !== "") {
        together.state = "alone";
        return say("Cannot join the town: " + why + ". The game plays your own town.", true);
      }
      joinedTown = town;
      say("Joining the town on " + serversOf(address) + "…");
      restoreKept(kept);
      if (watchTimer === null)
        watchTimer = setInterval(watchSharedTown, kWatchEveryMs);
    });
  }

  // ---- The joined town: its state, and its unsent edits kept -------------------

  const kWatchEveryMs = 400;
  let joinedTown = null;  // the id of the town joined, once joined
  let watchTimer = null;
  let keptEdits = null;   // the edits last kept in the store (bytes)
  let keeping = false;
  let shownLine = null;

  // The edits the server does not have yet, as the game keeps them (TownTogether).
  function pendingEdits() {
    const at = Module.ccall("TolvaraSharedPending", "number", [], []);
    const size = Module.ccall("TolvaraSharedPendingSize", "number", [], []);
    return at === 0 ? new Uint8Array(0) : Module.HEAPU8.slice(at, at + size);
  }

  // The edits a reload left unsent for town, or null; what cannot be read is said.
  async function readKept(town) {
    const store = shared.store();
    if (store === null || town === null)
      return null;
    let kept;
    try {
      kept = await store.readShared(town);
    } catch (error) {
      say("Edits kept for this town cannot be read: " + error.message + ".", true);
      return null;
    }
    if (kept !== null && kept.problem) {
      say("Edits kept for this town cannot be sent: the record is damaged (" +
          kept.problem + ").", true);
      return null;
    }
    return kept;
  }

  // The kept edits handed to the game just joined, sent once it is in the town.
  function restoreKept(kept) {
    if (kept === null)
      return;
    const restored = Module.ccall("TolvaraRestoreSharedPending", "number",
                                  ["array", "number"], [kept.edits, kept.edits.length]);
    together.restored = restored;
    keptEdits = kept.edits;
    say(restored + " of your edits kept in this browser go to the town once it is joined.");
  }

  const sameBytes = (a, b) => a !== null && a.length === b.length &&
                              a.every((byte, n) => byte === b[n]);

  // The game's state of the town on the town's line; the unsent edits kept.
  function watchSharedTown() {
    if (!window.tolvara.running())
      return;
    const [state, mayEdit, line] =
      Module.ccall("TolvaraSharedTownState", "string", [], []).split("\n");
    if (state !== together.state || (mayEdit === "1") !== together.mayEdit) {
      together.state = state;
      together.mayEdit = mayEdit === "1";
      showInvites();
      if (state === "joined")
        say("Joined the town on " + serversOf(together.address) +
            (together.mayEdit ? ": your edits go to everyone in it." : ": you are watching it."));
    }
    if (line !== shownLine) {
      shownLine = line;
      if (line !== "")
        say(line.charAt(0).toUpperCase() + line.slice(1) + ".", state !== "joined");
    }
    const store = shared.store();
    if (store === null || keeping || joinedTown === null)
      return;
    const edits = pendingEdits();
    if ((keptEdits === null && edits.length === 0) || sameBytes(keptEdits, edits))
      return;
    keeping = true;
    store.keepShared(joinedTown, edits).then(() => {
      keptEdits = edits;
      together.keptAt = Date.now();
    }, (error) => say("Your unsent edits cannot be kept in this browser: " + error.message +
                      "; they stay in the game until the server has them.", true))
      .finally(() => { keeping = false; });
  }

  // The servers of an address, for the player: the part before its fragment.
  const serversOf = (address) => address.slice(0, address.indexOf("#"));

  // What the game says of the shared town: its state, and each refusal.
  // Each edit the server refused, as the game says it on its own line and
  // on stderr ("tolvara: the town refused your edit at ...").
  const kRefusedLine = "tolvara: the town refused your edit";
  const printErr = Module.printErr;
  Module.printErr = (text) => {
    if (String(text).startsWith(kRefusedLine)) {
      const said = String(text).slice("tolvara: ".length);
      together.refusals.push(said);
      say(said.charAt(0).toUpperCase() + said.slice(1) + ".", true);
    }
    printErr(text);
  };

  // ---- Build together ---------------------------------------------------------

  function askForServer() {
    if (!shared.gameRunning())
      return;
    if (together.state === "making")
      return;
    if (joinedTown !== null)
      return say("This page is in a shared town already: its invites hand it on.", true);
    const row = document.createElement("form");
    row.className = "town-offer";
    row.id = "together-ask";
    const label = document.createElement("label");
    label.textContent = "The town server's address: ";
    const input = document.createElement("input");
    input.type = "text";
    input.size = 40;
    input.id = "together-server";
    input.placeholder = "wss://towns.example/";
    input.value = together.address ? serversOf(together.address) : "";
    label.append(input);
    const make = document.createElement("button");
    make.type = "submit";
    make.textContent = "Make the town there";
    const cancel = document.createElement("button");
    cancel.type = "button";
    cancel.textContent = "Cancel";
    cancel.addEventListener("click", () => row.remove());
    row.append(label, " ", make, " ", cancel);
    row.addEventListener("submit", (event) => {
      event.preventDefault();
      if (buildTogether(input.value.trim()))
        row.remove();
    });
    document.getElementById("town-offers").append(row);
    input.focus();
  }

  // Makes a town of the one in play on the server at address; false when
  // the address is none (said).
  function buildTogether(address) {
    if (address.length > kMaxJoinLength || !/^wss?:\/\//i.test(address)) {
      say("Give the town server's address, beginning with ws:// or wss://.", true);
      return false;
    }
    const why = Module.ccall("TolvaraBuildTogether", "string", ["string"], [address]);
    if (why !== "") {
      say("Cannot make a town there: " + why + ".", true);
      return false;
    }
    together.state = "making";
    say("Making the town on " + address + "…");
    const timer = setInterval(() => {
      const step = Module.ccall("TolvaraTogetherStep", "number", [], []);
      if (step === 0)
        return;
      clearInterval(timer);
      if (step !== 1) {
        together.state = "alone";
        return say("No town was made: " +
                   Module.ccall("TolvaraTogetherProblem", "string", [], []) + ".", true);
      }
      together.made = {
        build: Module.ccall("TolvaraTogetherAddress", "string", ["number"], [0]),
        watch: Module.ccall("TolvaraTogetherAddress", "string", ["number"], [1]),
      };
      // A reload joins this town again, with the page's other choices.
      const params = new URLSearchParams(window.location.search);
      params.set(kParameter, together.made.build);
      history.replaceState(null, "", window.location.pathname + "?" + params.toString());
      together.address = together.made.build;
      join(together.made.build);
    }, kStepEveryMs);
    return true;
  }

  // ---- Invites ----------------------------------------------------------------

  // What this player may hand on: the joined address's build and watch
  // links, by the game's rules; a watcher has no build invite.
  function invites() {
    const held = { build: null, watch: null };
    if (together.address === null)
      return held;
    if (typeof Module._TolvaraTownInvite === "function") {
      const build = Module.ccall("TolvaraTownInvite", "string", ["number"], [0]);
      const watch = Module.ccall("TolvaraTownInvite", "string", ["number"], [1]);
      held.build = build === "" ? null : linkOf(build);
      held.watch = watch === "" ? null : linkOf(watch);
    } else if (together.made !== null) {
      held.build = linkOf(together.made.build);
      held.watch = linkOf(together.made.watch);
    }
    return held;
  }

  function showInvites() {
    const held = invites();
    document.getElementById("together-invite-build").hidden = held.build === null;
    document.getElementById("together-invite-watch").hidden = held.watch === null;
  }

  async function invite(kind) {
    const link = invites()[kind];
    if (link === null)
      return say(kind === "build" ? "A watcher cannot invite others to build."
                                  : "This page holds no watch key of the town to hand on.",
                 true);
    together.lastInvite = link;
    const field = document.getElementById("town-link");
    field.value = link;
    field.hidden = false;
    field.select();
    const what = kind === "build" ? "build with you" : "watch";
    try {
      await navigator.clipboard.writeText(link);
      say("The link to " + what + " is copied: whoever opens it can " +
          (kind === "build" ? "build in this town." : "watch this town, not build."));
    } catch (error) {
      say("Copy the link to " + what + " from the field below.");
    }
  }

  // ---- Setting up -------------------------------------------------------------

  // ---- The player's name ------------------------------------------------------

  // A name as a town shows it: printable ASCII without markup characters, no
  // space at either end, at most kMaxNameLength characters; "" when nothing
  // of it is left.
  function showableName(text) {
    const kept = String(text).replace(/[^\x20-\x7e]|[<>&"'`\\]/g, "");
    return kept.trim().slice(0, kMaxNameLength).trim();
  }

  // The name the joins use: the field's, else the one the page keeps, else
  // kPlayerName.
  function playerName() {
    const field = document.getElementById("together-name");
    let name = field ? showableName(field.value) : "";
    if (name === "") {
      try {
        name = showableName(window.localStorage.getItem(kNameKey) || "");
      } catch (error) { /* storage refused: the field's or the default */ }
    }
    return name === "" ? kPlayerName : name;
  }

  // The field shows the kept name, and keeps what the player gives, held to
  // the town's rules.
  function setUpName() {
    const field = document.getElementById("together-name");
    if (!field)
      return;
    try {
      field.value = showableName(window.localStorage.getItem(kNameKey) || "");
    } catch (error) { /* storage refused: the name lasts this page */ }
    field.addEventListener("change", () => {
      field.value = showableName(field.value);
      try {
        if (field.value === "")
          window.localStorage.removeItem(kNameKey);
        else
          window.localStorage.setItem(kNameKey, field.value);
      } catch (error) { /* not kept: the name lasts this page */ }
    });
  }

  function setUpControls() {
    setUpName();
    const keepFocus = (element) =>
      element.addEventListener("mousedown", (event) => event.preventDefault());
    const buttons = {
      "together-build": askForServer,
      "together-invite-build": () => invite("build"),
      "together-invite-watch": () => invite("watch"),
    };
    for (const [id, action] of Object.entries(buttons)) {
      const button = document.getElementById(id);
      keepFocus(button);
      button.addEventListener("click", action);
    }
    showInvites();
  }

  // After town.js has said which town opens: a refused ?join= is said
  // (the player's own town plays), a good one is joined.
  const townChosen = Module.onTownChosen;
  Module.onTownChosen = (...args) => {
    townChosen(...args);
    readJoin();
    if (together.problem !== null)
      say("Cannot join the town of this link: " + together.problem + ". The game plays your " +
          "own town.", true);
    else if (together.address !== null && together.state === "alone")
      join(together.address);
  };

  Module.postRun = [].concat([readJoin], Module.postRun || []);
  setUpControls();
})();
