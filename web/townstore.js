// townstore.js: the page's own store of towns, on IndexedDB. No page, no
// wasm: town.js calls it with the bytes of level files.
//
// One object store, "files", of records under names as the desktop names its
// files beside a level file:
//
//   "Level.dat", "Level2.dat"   the saved town's pair (Uint8Array each)
//   "town"                      { version, savedAt }: counts every change to
//                               the saved town (a save, a forget)
//   "Level.dat.mine.TAB", "Level2.dat.mine.TAB", "mine.TAB"
//                               a tab's save that found another tab's save in
//                               its place: kept beside it, { savedAt, over }
//   "Level.dat.unsaved.TAB", "Level2.dat.unsaved.TAB", "unsaved.TAB"
//                               a tab's edits not yet saved, { savedAt, base }
//   "shared.TOWN"               a joined town's edits its server does not have
//                               yet, { savedAt, edits }: four bytes an edit
//                               (file, column, row, letter), oldest first;
//                               apart from the player's own town, which a
//                               shared one never touches
//
// Every write of a pair is one readwrite transaction with all of its records,
// so a pair is whole or absent: a failed request aborts it, and nothing is
// taken as written before the transaction's complete. A save compares the
// version its tab last knew with the stored one inside that same transaction
// (which serialises it against every other tab's), and under a Web Lock where
// the browser has them, so that no two saves interleave at all.
//
// A record read back is checked for its shape before anything uses it (a
// damaged or forged one is named, never taken), and a connection the browser
// closes (another tab of a newer page asking for a new layout, or the
// browser itself) is opened again where it can be; where it cannot, every
// call says why and that a reload mends it.
"use strict";

(function (exports) {
  const kDatabase = "tolvara";
  const kFiles = "files";
  const kLockName = "tolvara-town";
  const kNames = ["Level.dat", "Level2.dat"];
  // A joined town's kept edit, and the most a town's record holds: every
  // cell of both level files once.
  // The game's bytes (web/TownTogether): its client id and next edit id,
  // then eight bytes an edit, at most every cell of both files once.
  const kSharedHeadBytes = 36;
  const kSharedEditBytes = 8;
  const kMaxSharedEditBytes = kSharedHeadBytes + kSharedEditBytes * 2 * 40 * 40;
  // The layout of the store this page reads and writes.
  const kLayoutVersion = 1;
  // What is said once another tab's newer page has taken the store.
  const kNewerPage = "a newer version of this page opened this browser's store in another " +
                     "tab, and this tab can no longer use it: reload the page to keep towns " +
                     "in this browser again";

  // A reason as a clause, to be put in a sentence: without its own full stop.
  const clause = (text) => String(text).replace(/[.\s]+$/, "");

  // Why a request or a transaction failed, fit to show the player.
  function reasonOf(error) {
    if (!error)
      return "the browser gave no reason";
    if (error.name === "QuotaExceededError")
      return "the browser's storage for this page is full (QuotaExceededError)";
    return (error.name || "Error") + (error.message ? ": " + clause(error.message) : "");
  }

  // What a value read back is, to name it where bytes or a number belong.
  function kindOf(value) {
    if (value === null || value === undefined)
      return String(value);
    if (value instanceof Uint8Array)
      return "bytes";
    if (typeof value === "object")
      return Array.isArray(value) ? "a list" : "an object (" +
             (Object.prototype.toString.call(value).slice(8, -1)) + ")";
    return (typeof value === "number" ? "the number " + value : "a " + typeof value);
  }

  // Why a pair read back ({ one, two }) is not two files' bytes, or "".
  function pairProblem(pair) {
    for (const [n, key] of [[0, "one"], [1, "two"]])
      if (!(pair[key] instanceof Uint8Array))
        return "its " + kNames[n] + " is " + kindOf(pair[key]) + ", not a file's bytes";
    return "";
  }

  // Why a kept record (a .mine or .unsaved: its pair and its { savedAt,
  // base or over }) cannot be used as it stands, or "": each file's bytes a
  // Uint8Array, the date a time in milliseconds, the version a whole number
  // (-1: made over a saved town this tab had not read).
  function recordProblem(record, versionKey) {
    const pair = pairProblem(record);
    if (pair)
      return pair;
    if (typeof record.savedAt !== "number" || !Number.isFinite(record.savedAt) ||
        Number.isNaN(new Date(record.savedAt).getTime()))
      return "its date is " + kindOf(record.savedAt) + ", not a time";
    const version = record[versionKey];
    if (!Number.isSafeInteger(version) || version < -1)
      return "its version is " + kindOf(version) + ", not a version number";
    return "";
  }

  // A promise of the request's result.
  function requested(request) {
    return new Promise((resolve, reject) => {
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(new Error(reasonOf(request.error)));
    });
  }

  // Runs work(files) in one transaction; resolves with what work returned
  // once the transaction is complete, rejects with why it was not. work may
  // be async (its awaits must be on the transaction's own requests).
  async function inTransaction(store, mode, work) {
    const db = await store.connection();
    return new Promise((resolve, reject) => {
      let transaction;
      try {
        transaction = db.transaction(kFiles, mode);
      } catch (error) {
        return reject(new Error(reasonOf(error)));
      }
      let result;
      let failure = null;
      transaction.oncomplete = () => resolve(result);
      transaction.onabort = () =>
        reject(new Error(failure || reasonOf(transaction.error) || "the write was aborted"));
      transaction.onerror = (event) => {
        // A failed request aborts the whole transaction (the default).
        if (!failure)
          failure = reasonOf(event.target && event.target.error);
      };
      Promise.resolve().then(() => work(transaction.objectStore(kFiles))).then(
        (value) => { result = value; },
        (error) => {
          failure = failure || error.message || String(error);
          try { transaction.abort(); } catch (already) { /* ended already */ }
        });
    });
  }

  // Puts value under name; a put that throws (a value the store refuses)
  // fails the transaction like a failed request.
  function put(files, name, value) {
    return requested(files.put(value, name));
  }

  // Deletes every record whose name is in names.
  function remove(files, names) {
    return Promise.all(names.map((name) => requested(files.delete(name))));
  }

  const pairNames = (suffix) => kNames.map((name) => name + suffix);

  class TownStore {
    constructor(db) {
      // Called with why, once, when the connection is lost for good.
      this.onLost = null;
      this.lostReason = null; // why the store cannot be used any more, or null
      this.reopening = null;  // the open that follows a lost connection
      this.attach(db);
    }

    // Uses db, and opens the store again when the browser closes it: for a
    // newer page's new layout (versionchange: let go at once, or that page
    // waits), or of its own accord (close: storage cleared, a disk fault).
    attach(db) {
      this.db = db;
      const lose = () => {
        if (this.db !== db)
          return;
        try { db.close(); } catch (closed) { /* closed already */ }
        this.db = null;
        this.reopening = this.reopen();
      };
      db.onversionchange = lose;
      db.onclose = lose;
    }

    async reopen() {
      try {
        this.attach(await openDatabase());
      } catch (error) {
        this.lostReason = error.name === "VersionError" ? kNewerPage
          : "this browser's store for the page was closed and cannot be opened again (" +
            reasonOf(error) + "): reload the page to keep towns in this browser again";
        if (this.onLost)
          this.onLost(this.lostReason);
      }
    }

    // The open connection, once any reopening is over; throws why there is none.
    async connection() {
      if (this.db === null && this.reopening)
        await this.reopening;
      if (this.db === null)
        throw new Error(this.lostReason || "this browser's store is closed");
      return this.db;
    }

    // Everything kept: { saved: {one, two, version, savedAt, problem} or null,
    // version (0: never saved), mine: [{tab, one, two, savedAt, over,
    // problem}], unsaved: [{tab, one, two, savedAt, base, problem}] }, where
    // problem is why a damaged record cannot be used (recordProblem), or "".
    readAll() {
      return inTransaction(this, "readonly", async (files) => {
        const [names, values] = await Promise.all([requested(files.getAllKeys()),
                                                    requested(files.getAll())]);
        const byName = new Map(names.map((name, n) => [name, values[n]]));
        const town = byName.get("town") || { version: 0, savedAt: null };
        const all = { version: town.version, saved: null, mine: [], unsaved: [] };
        if (byName.has(kNames[0]) && byName.has(kNames[1]))
          all.saved = { one: byName.get(kNames[0]), two: byName.get(kNames[1]),
                        version: town.version, savedAt: town.savedAt };
        if (all.saved)
          all.saved.problem = pairProblem(all.saved);
        for (const kind of ["mine", "unsaved"])
          for (const name of names) {
            if (!String(name).startsWith(kind + "."))
              continue;
            const tab = name.slice(kind.length + 1);
            const [one, two] = pairNames("." + kind + "." + tab).map((n) => byName.get(n));
            if (one === undefined || two === undefined)
              continue;
            const about = byName.get(name);
            const field = (key) => about !== null && typeof about === "object" ? about[key]
                                                                                 : undefined;
            const record = { tab, one, two, savedAt: field("savedAt") };
            const versionKey = kind === "mine" ? "over" : "base";
            record[versionKey] = field(versionKey);
            record.problem = recordProblem(record, versionKey);
            all[kind].push(record);
          }
        return all;
      });
    }

    // Saves the pair as the saved town when the stored version is still
    // base (the version the tab opened or last saved); else keeps it beside
    // as the tab's .mine and leaves the saved town alone. Resolves with
    // { kept: "saved", version } or { kept: "mine", version: the stored one,
    // savedAt }, once it is in storage; rejects with why not (nothing
    // written). The tab's unsaved edits are dropped in the same transaction.
    save(tab, one, two, base) {
      return this.underLock(() => inTransaction(this, "readwrite", async (files) => {
        const town = (await requested(files.get("town"))) || { version: 0 };
        const savedAt = Date.now();
        await remove(files, pairNames(".unsaved." + tab).concat(["unsaved." + tab]));
        if (town.version !== base) {
          const [mineOne, mineTwo] = pairNames(".mine." + tab);
          await put(files, mineOne, one);
          await put(files, mineTwo, two);
          await put(files, "mine." + tab, { savedAt, over: town.version });
          return { kept: "mine", version: town.version, savedAt };
        }
        const version = town.version + 1;
        await put(files, kNames[0], one);
        await put(files, kNames[1], two);
        await put(files, "town", { version, savedAt });
        return { kept: "saved", version, savedAt };
      }));
    }

    // Removes the saved town (a change too: its version goes up) when the
    // stored version is still base; resolves with { forgotten, version }.
    forget(base) {
      return this.underLock(() => inTransaction(this, "readwrite", async (files) => {
        const town = (await requested(files.get("town"))) || { version: 0 };
        if (town.version !== base)
          return { forgotten: false, version: town.version };
        await remove(files, kNames);
        const version = town.version + 1;
        await put(files, "town", { version, savedAt: Date.now() });
        return { forgotten: true, version };
      }));
    }

    // Keeps a tab's unsaved edits (the pair as a save would write it),
    // made over the saved town of version base.
    keepUnsaved(tab, one, two, base) {
      return inTransaction(this, "readwrite", async (files) => {
        const [unsavedOne, unsavedTwo] = pairNames(".unsaved." + tab);
        await put(files, unsavedOne, one);
        await put(files, unsavedTwo, two);
        await put(files, "unsaved." + tab, { savedAt: Date.now(), base });
      });
    }

    // Drops a tab's kept records of kind ("unsaved" or "mine").
    drop(kind, tab) {
      return inTransaction(this, "readwrite", (files) =>
        remove(files, pairNames("." + kind + "." + tab).concat([kind + "." + tab])));
    }

    // Keeps a joined town's edits its server does not have yet (the game's
    // bytes), or drops the record when there are none.
    keepShared(town, edits) {
      return inTransaction(this, "readwrite", async (files) => {
        if (edits.length === 0)
          return remove(files, ["shared." + town]);
        await put(files, "shared." + town, { savedAt: Date.now(), edits });
      });
    }

    // A joined town's kept edits: { edits, savedAt, problem } (problem: why
    // a damaged record cannot be used, or ""), or null when none are kept.
    readShared(town) {
      return inTransaction(this, "readonly", async (files) => {
        const kept = await requested(files.get("shared." + town));
        if (kept === undefined)
          return null;
        const edits = kept !== null && typeof kept === "object" ? kept.edits : undefined;
        const problem = !(edits instanceof Uint8Array)
          ? "its edits are " + kindOf(edits) + ", not bytes"
          : edits.length < kSharedHeadBytes ||
            (edits.length - kSharedHeadBytes) % kSharedEditBytes !== 0 ||
            edits.length > kMaxSharedEditBytes
            ? "its edits are " + edits.length + " bytes, not whole edits" : "";
        return { edits: problem ? null : edits, savedAt: kept && kept.savedAt, problem };
      });
    }

    // Runs work holding the town's Web Lock, where the browser has them; the
    // transaction work makes serialises saves either way.
    underLock(work) {
      if (typeof navigator === "undefined" || !navigator.locks || !navigator.locks.request)
        return work();
      return navigator.locks.request(kLockName, work);
    }
  }

  // Resolves with a connection to the database, or rejects with an Error
  // whose name is the browser's (VersionError: a newer page's layout) and
  // whose message says why the browser keeps no towns for this page.
  function openDatabase() {
    return new Promise((resolve, reject) => {
      const fail = (error, why) => {
        const failure = new Error(why);
        failure.name = (error && error.name) || "Error";
        reject(failure);
      };
      let request;
      try {
        if (typeof indexedDB === "undefined" || !indexedDB)
          return reject(new Error("this browser gives the page no IndexedDB"));
        request = indexedDB.open(kDatabase, kLayoutVersion);
      } catch (error) {
        return fail(error, "IndexedDB refuses to open (" + reasonOf(error) + ")");
      }
      request.onupgradeneeded = () => request.result.createObjectStore(kFiles);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () =>
        fail(request.error, "IndexedDB refuses to open (" + reasonOf(request.error) + ")");
      request.onblocked = () =>
        reject(new Error("IndexedDB is held by another tab of an older page"));
    });
  }

  // Resolves with the store, or rejects with why the browser keeps no towns
  // for this page (no IndexedDB, or one that refuses to open).
  async function openTownStore() {
    return new TownStore(await openDatabase());
  }

  exports.TolvaraTownStore = { openTownStore, kLockName, clause };
})(typeof window !== "undefined" ? window : globalThis);
