// What the page's store of towns does with what it did not write itself,
// in headless Chromium, each case in a browser context of its own (a fresh
// profile): a link's town whose container is right but whose files are not
// levels is refused with the level checker's findings, or opened with them
// where Load plays such a pair; damaged unsaved-edits records are refused
// with the reason and left in the store; edits made over another town than
// the saved one say so before Restore; a newer page taking the store in
// another tab (a higher IndexedDB version), or deleting it, is said or
// mended; an IndexedDB whose open answers late, or never, holds back no
// game; storage that refuses every keeping of edits is said once; forged
// channel messages are ignored; no message ends in "..".
//
//   node store_faults_test.mjs SITE_DIR DATA_DIR WEB_DIR
import { deflateRawSync } from "node:zlib";
import { aimEditModeAhead, check, kEnter, kF2, pressKey as press } from "./harness.mjs";
import { click, inFreshProfile as inFreshProfileOf, levelFile, play, sameBytes, save,
         shippedPair, sleep, startTownRun, town, unsavedEdits, until, withCell }
  from "./town_pages.mjs";

const kWholeRunMs = 240000; // the whole run, whatever hangs
const { origin, browser, finish, dataDir, link } = await startTownRun(kWholeRunMs);
const [shippedOne, shippedTwo] = shippedPair(dataDir);
const kTab = [9, 43];
const settle = () => sleep(300);
const wall = withCell(shippedOne, 40, 17, "R"); // a wall placed ahead, as edit mode writes it
const clickOffer = (page, action) => click(page, "#town-offers button[data-action=" + action + "]");
const offerWith = (t, action) => t.offers.find((o) => o.actions.includes(action));
const noDoubleStop = (text) => !/[^.]\.\.(\s|$)/.test(text);

const inFreshProfile = (name, work) => inFreshProfileOf(browser, name, work);

// A page of the site's origin that is not the game (a file of the site
// shown as text): another tab of the same site, for IndexedDB and the channel.
async function otherTab(context) {
  const page = await context.newPage();
  await page.goto(origin + "townlink.js");
  return page;
}

// Replaces everything in the profile's store with records ({ name: value }),
// from a tab that is not the game. Uint8Array values are given as { bytes: [...] }.
async function storeRecords(context, records) {
  const page = await otherTab(context);
  await page.evaluate((records) => new Promise((resolve, reject) => {
    const request = indexedDB.open("tolvara", 1);
    request.onupgradeneeded = () => request.result.createObjectStore("files");
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const db = request.result;
      const transaction = db.transaction("files", "readwrite");
      const files = transaction.objectStore("files");
      files.clear();
      for (const [name, value] of Object.entries(records))
        files.put(value && value.bytes ? new Uint8Array(value.bytes) : value, name);
      transaction.oncomplete = () => { db.close(); resolve(); };
      transaction.onerror = () => reject(transaction.error);
    };
  }), records);
  await page.close();
}
// The names of the records in the profile's store, read from page.
const storedNames = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const request = indexedDB.open("tolvara");
  request.onerror = () => reject(request.error);
  request.onsuccess = () => {
    const db = request.result;
    const keys = db.transaction("files").objectStore("files").getAllKeys();
    keys.onsuccess = () => { db.close(); resolve(keys.result); };
  };
}));
const asStored = (bytes) => ({ bytes: Array.from(bytes) });

// Binary bytes that are no level: the same every run.
const binary = Buffer.alloc(4096);
for (let n = 0; n < binary.length; n++)
  binary[n] = (n * 151 + 7) & 0xff;
// The shipped Level.dat with the start cell (40, 19, at the east edge) walled in.
let walledIn = shippedOne;
for (const [column, row] of [[39, 19], [40, 18], [40, 20]])
  walledIn = withCell(walledIn, column, row, "R");
const kRefused = "The link's town cannot be opened: not a level file as the game reads one: ";

try {
  // ---- Links whose container holds but whose files are not levels -----------
  await inFreshProfile("hostile links", async (context) => {
    const rows = [
      { name: "binary bytes", one: binary, two: binary,
        refused: "Level.dat:1:1: byte 0x07 means nothing in Level.dat" },
      { name: "1 MiB of NULs", one: Buffer.alloc(link.kLevelByteLimit), two: shippedTwo,
        refused: "Level.dat:1:1: byte 0x00 means nothing in Level.dat" },
      { name: "the pair swapped", one: shippedTwo, two: shippedOne, refused: "Level.dat:" },
      { name: "empty files", one: Buffer.alloc(0), two: Buffer.alloc(0),
        refused: "Level.dat:1: file is empty, 40 expected: rows 1 to 40 are empty; " +
                 "Level2.dat:1: file is empty" },
      { name: "half a million lines", one: Buffer.from("R\n".repeat(500000)), two: shippedTwo,
        refused: "Level.dat:41: file has 500000 lines, 40 expected: rows 41 to 500000 are " +
                 "ignored" },
      { name: "1 MiB on one line", one: Buffer.alloc(link.kLevelByteLimit, 0x52), two: shippedTwo,
        refused: "Level.dat:2: file has 1 lines, 40 expected: rows 2 to 40 are empty" },
      { name: "a version 1 link of binary bytes", one: binary, two: shippedTwo, version: 1,
        refused: "Level.dat:1:1: byte 0x07 means nothing in Level.dat" },
      { name: "a start walled in", one: walledIn, two: shippedTwo,
        shown: "cannot be reached from the start" },
    ];
    for (const row of rows) {
      const fragment = row.version === 1
        ? "town=" + link.base64UrlEncode(new Uint8Array(deflateRawSync(
            link.packContainer(row.one, row.two, link.kUncheckedVersion))))
        : await link.encodeTown(row.one, row.two);
      const page = await play(context, origin, "?play#" + fragment);
      const t = await town(page);
      if (row.refused)
        check("a link of " + row.name + " is refused with the checker's findings, and the " +
              "shipped town opens", t.source === "shipped" &&
              t.message.startsWith(kRefused) && t.message.includes(row.refused) &&
              / \(\d+ findings?\)\. The shipped town opens\.$/.test(t.message) &&
              sameBytes(await levelFile(page, 0), shippedOne), t.message);
      else
        check("a link of " + row.name + " opens, as Load plays it, with the checker's findings",
              t.source === "link" && t.message.startsWith("This is the town of the link.") &&
              t.message.includes(row.shown) && sameBytes(await levelFile(page, 0), row.one),
              t.message);
      console.log("CASE link " + row.name + ": " + t.message.slice(0, 240));
      if (row.name === "binary bytes") {
        await press(page, ...kF2);
        const saved = await save(page);
        check("... and Ctrl+S then keeps the shipped town, not the link's bytes",
              saved.saves === 1 && sameBytes(await levelFile(page, 0), shippedOne),
              JSON.stringify(saved));
      }
      check("... with no script errors", page.errors.length === 0, page.errors.join("; "));
      await page.close();
    }
  });

  // ---- Damaged records of unsaved edits -----------------------------------
  // Each row: the record's pair and its { savedAt, base }, and what the page
  // says of it: refused when offered (its shape), refused on Restore (the
  // level check), or restored.
  {
    const now = Date.now();
    let ringed = shippedOne;
    for (const [column, row] of [[2, 2], [3, 2], [4, 2], [2, 3], [4, 3], [2, 4], [3, 4], [4, 4]])
      ringed = withCell(ringed, column, row, "R");
    ringed = withCell(ringed, 3, 3, ".");
    const threeLines = Buffer.from(shippedOne.toString("latin1").split("\n").slice(0, 3)
                                             .join("\n") + "\n", "latin1");
    const kShape = "Unsaved edits are kept in this browser, but cannot be restored: the record " +
                   "is damaged (";
    const kCheck = "Cannot restore the unsaved edits: not a level file as the game reads one: ";
    const rows = [
      { name: "binary bytes", one: asStored(binary), two: asStored(shippedTwo),
        restore: kCheck + "Level.dat:1:1: byte 0x07 means nothing in Level.dat" },
      { name: "empty files", one: asStored([]), two: asStored([]),
        restore: kCheck + "Level.dat:1: file is empty" },
      { name: "a swapped pair", one: asStored(shippedTwo), two: asStored(shippedOne),
        restore: kCheck + "Level.dat:" },
      { name: "a 3-line level", one: asStored(threeLines), two: asStored(shippedTwo),
        restore: kCheck + "Level.dat:4: file has 3 lines, 40 expected" },
      { name: "a string for the bytes", one: wall.toString("latin1"), two: asStored(shippedTwo),
        offer: kShape + "its Level.dat is a string, not a file's bytes)." },
      { name: "an object for the bytes", one: { length: 3 }, two: asStored(shippedTwo),
        offer: kShape + "its Level.dat is an object (Object), not a file's bytes)." },
      { name: "a number for the bytes", one: asStored(wall), two: 42,
        offer: kShape + "its Level2.dat is the number 42, not a file's bytes)." },
      { name: "a date of the wrong type", one: asStored(wall), two: asStored(shippedTwo),
        about: { savedAt: "yesterday", base: 0 },
        offer: kShape + "its date is a string, not a time)." },
      { name: "a version of the wrong type", one: asStored(wall), two: asStored(shippedTwo),
        about: { savedAt: now, base: "0" },
        offer: kShape + "its version is a string, not a version number)." },
      { name: "a level with cells no one reaches", one: asStored(ringed), two: asStored(shippedTwo),
        back: "The level check found: Level.dat:3:3: 1 open cell" },
      { name: "a sound record", one: asStored(wall), two: asStored(shippedTwo),
        back: "are back; save them with Ctrl+S." },
    ];
    for (const row of rows)
      await inFreshProfile("damaged record: " + row.name, async (context) => {
        await storeRecords(context, { "Level.dat.unsaved.t1": row.one,
                                      "Level2.dat.unsaved.t1": row.two,
                                      "unsaved.t1": row.about || { savedAt: now, base: 0 } });
        const page = await play(context, origin, "?play");
        const t = await town(page);
        const offered = offerWith(t, "discard");
        let said = offered ? offered.text : "(nothing offered)";
        if (row.offer) {
          check("a record of " + row.name + " is offered only to discard, with the reason",
                offered && offered.text === row.offer && !offered.actions.includes("restore"),
                JSON.stringify(t.offers));
        } else {
          await clickOffer(page, "restore");
          await settle();
          said = (await town(page)).message;
          if (row.restore)
            check("a record of " + row.name + " is refused on Restore with the checker's " +
                  "findings, and the town stays shipped", said.startsWith(row.restore) &&
                  said.endsWith("; they stay kept.") && !(await unsavedEdits(page)) &&
                  sameBytes(await levelFile(page, 0), shippedOne), said);
          else
            check("a record of " + row.name + " is restored, and the page says what the " +
                  "check found", said.includes(row.back) && await unsavedEdits(page), said);
        }
        console.log("CASE record " + row.name + ": " + said.slice(0, 240));
        if (!row.back)
          check("... and the record is left in the store",
                (await storedNames(page)).includes("unsaved.t1"));
        check("... with no script errors", page.errors.length === 0, page.errors.join("; "));
      });
  }

  await inFreshProfile("a damaged saved town", async (context) => {
    await storeRecords(context, { "Level.dat": wall.toString("latin1"),
                                  "Level2.dat": asStored(shippedTwo),
                                  town: { version: 1, savedAt: Date.now() } });
    const page = await play(context, origin, "?play");
    const t = await town(page);
    check("a saved town whose record is damaged is named with the reason, and the shipped town " +
          "opens", t.source === "shipped" && t.message === "The saved town cannot be opened: " +
          "the record in this browser is damaged (its Level.dat is a string, not a file's " +
          "bytes). The shipped town opens." && sameBytes(await levelFile(page, 0), shippedOne),
          t.message);
    await press(page, ...kF2);
    const saved = await save(page);
    check("... and Ctrl+S keeps the town in its place", saved.saves === 1, saved.message);
    check("... with no script errors", page.errors.length === 0, page.errors.join("; "));
  });

  // ---- Edits made over another town than the saved one -----------------------
  await inFreshProfile("edits over a town another tab replaced", async (context) => {
    const a = await play(context, origin, "?play");
    await aimEditModeAhead(a);
    await press(a, ...kEnter);
    await until(a, (t) => t.unsavedKept !== null);
    const b = await play(context, origin, "?play");
    await aimEditModeAhead(b);
    await press(b, ...kTab);
    await press(b, ...kEnter);
    await settle();
    const theirs = await levelFile(b, 1);
    const saved = await save(b);
    check("another tab saves town B while A's edits are kept", saved.saves === 1,
          JSON.stringify(saved));
    await a.close(); // as a crash: A's edits stay kept
    await b.close();
    const c = await play(context, origin, "?play");
    const t = await town(c);
    const offered = offerWith(t, "restore");
    check("the next visit opens B and says, before Restore, that the edits were made over " +
          "another town, offering them beside it", t.source === "saved" && offered &&
          offered.text.includes("were made over another town than the one saved in this " +
                                "browser now") &&
          ["open-saved", "restore", "download-unsaved", "discard"]
            .every((action) => offered.actions.includes(action)), JSON.stringify(t.offers));
    await clickOffer(c, "restore");
    await settle();
    const restored = await town(c);
    check("... Restore says they will be kept beside the saved town",
          restored.message.includes("kept beside the saved town, .mine") &&
          sameBytes(await levelFile(c, 0), wall), restored.message);
    const kept = await save(c);
    check("... and their save goes beside B as .mine, B staying the saved town",
          kept.mines === 1 && kept.saves === 0, JSON.stringify(kept));
    const d = await play(context, origin, "?play");
    check("... B is still the saved town", sameBytes(await levelFile(d, 1), theirs) &&
          sameBytes(await levelFile(d, 0), shippedOne));
  });

  // ---- A newer page takes the store; another tab deletes it -------------------
  await inFreshProfile("a newer page's version", async (context) => {
    const a = await play(context, origin, "?play");
    const newer = await otherTab(context);
    const opened = await newer.evaluate(() => new Promise((resolve) => {
      const request = indexedDB.open("tolvara", 2);
      request.onsuccess = () => { request.result.close(); resolve("opened at 2"); };
      request.onerror = () => resolve(String(request.error));
      request.onblocked = () => resolve("blocked");
    }));
    await newer.close();
    check("a page of the same site opens the store at a higher version", opened === "opened at 2",
          opened);
    await a.bringToFront();
    await aimEditModeAhead(a);
    await press(a, ...kEnter);
    const said = await until(a, (t) => t.message.includes("newer version"));
    const lost = await town(a);
    check("the tab says plainly that a reload is needed, and that the edits stay in the game",
          said && lost.message.includes("reload the page") &&
          lost.message.includes("they stay in the game") && noDoubleStop(lost.message),
          lost.message);
    const failed = await save(a);
    check("... Ctrl+S says why it is not kept, and that a reload mends it, with no '..'",
          failed.failures === 1 && failed.message.startsWith("Not saved in this browser: a " +
          "newer version of this page") && failed.message.includes("reload the page") &&
          noDoubleStop(failed.message) && sameBytes(await levelFile(a, 0), wall), failed.message);
    console.log("CASE newer version: " + failed.message);
    check("... with no script errors", a.errors.length === 0, a.errors.join("; "));
  });
  await inFreshProfile("a store deleted by another tab", async (context) => {
    const a = await play(context, origin, "?play");
    const other = await otherTab(context);
    const deleted = await other.evaluate(() => new Promise((resolve) => {
      const request = indexedDB.deleteDatabase("tolvara");
      request.onsuccess = () => resolve("deleted");
      request.onerror = () => resolve(String(request.error));
    }));
    await other.close();
    check("another tab deletes the store", deleted === "deleted", deleted);
    await a.bringToFront();
    await aimEditModeAhead(a);
    await press(a, ...kEnter);
    await settle();
    const saved = await save(a);
    check("the store is opened again and Ctrl+S keeps the town", saved.saves === 1 &&
          saved.message.startsWith("Saved in this browser"), saved.message);
    const next = await play(context, origin, "?play");
    check("... which opens next time", (await town(next)).source === "saved" &&
          sameBytes(await levelFile(next, 0), wall));
  });

  // ---- An IndexedDB that answers late, or never ------------------------------
  // Every open is held until the test lets it through (window.answerStore),
  // or for good.
  const heldOpen = (page) => page.evaluateOnNewDocument(() => {
    const open = IDBFactory.prototype.open;
    const held = [];
    window.storeAnswered = false;
    window.answerStore = () => {
      window.storeAnswered = true;
      for (const pass of held.splice(0))
        pass();
    };
    IDBFactory.prototype.open = function (...args) {
      if (window.storeAnswered)
        return open.apply(this, args);
      const factory = this;
      const stand = { result: undefined, error: null };
      held.push(() => {
        const real = open.apply(factory, args);
        for (const event of ["upgradeneeded", "success", "error", "blocked"])
          real["on" + event] = (e) => {
            stand.result = real.result;
            stand.error = real.error;
            if (stand["on" + event])
              stand["on" + event](e);
          };
      });
      return stand;
    };
  });
  await inFreshProfile("a store that answers late", async (context) => {
    const first = await play(context, origin, "?play");
    await aimEditModeAhead(first);
    await press(first, ...kEnter);
    await settle();
    await save(first);
    await first.close();
    const page = await play(context, origin, "?play", { before: heldOpen });
    const t = await town(page);
    check("while the store has not answered, the game plays the shipped town and says why",
          (await page.evaluate(() => document.body.dataset.state)) === "playing" &&
          !(await page.evaluate(() => window.storeAnswered)) && t.source === "shipped" &&
          t.message.includes("storage has not answered yet"), JSON.stringify(t));
    await aimEditModeAhead(page);
    await press(page, ...kTab);
    await press(page, ...kEnter);
    await settle();
    await page.evaluate(() => window.tolvara.pressKey("CtrlS"));
    const waiting = await until(page, (t) => t.message.includes("once it does"));
    check("... a save waits for the store and says so",
          waiting && (await town(page)).failures === 0, (await town(page)).message);
    await page.evaluate(() => window.answerStore());
    const kept = await until(page, (t) => t.mines === 1);
    const after = await town(page);
    check("... once it answers the save is kept beside the saved town it had not read (.mine), " +
          "and the saved town is offered", kept && offerWith(after, "open-saved") !== undefined,
          JSON.stringify(after));
    await clickOffer(page, "open-saved");
    await settle();
    check("... which opens from the offer", sameBytes(await levelFile(page, 0), wall));
    check("... with no script errors", page.errors.length === 0, page.errors.join("; "));
  });
  await inFreshProfile("a store that never answers", async (context) => {
    const page = await play(context, origin, "?play", { before: heldOpen });
    const t = await town(page);
    check("a store that never answers holds back no game", t.source === "shipped" &&
          (await page.evaluate(() => document.body.dataset.state)) === "playing" &&
          t.message.includes("storage has not answered yet"), JSON.stringify(t));
    await aimEditModeAhead(page);
    await press(page, ...kEnter);
    await settle();
    await page.evaluate(() => window.tolvara.pressKey("CtrlS"));
    check("... a save says it waits for the store", await until(page, (t) =>
          t.message.includes("until then your edits are only in the game")),
          (await town(page)).message);
    await page.close({ runBeforeUnload: true });
    await sleep(500);
    check("... and closing the tab asks first", page.dialogs.includes("beforeunload"),
          JSON.stringify(page.dialogs));
  });

  // ---- Storage that refuses every keeping of edits; forged channel news ------
  await inFreshProfile("a store that refuses the edits", async (context) => {
    const refuseUnsaved = (page) => page.evaluateOnNewDocument(() => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (value, key) {
        if (String(key).includes("unsaved"))
          throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
        return put.call(this, value, key);
      };
    });
    const page = await play(context, origin, "?play", { before: refuseUnsaved });
    await page.evaluate(() => {
      window.refusalsSaid = 0;
      new MutationObserver(() => {
        if (document.getElementById("town-status").textContent.includes("cannot be kept"))
          window.refusalsSaid++;
      }).observe(document.getElementById("town-status"), { childList: true });
    });
    await aimEditModeAhead(page);
    await press(page, ...kEnter);
    await until(page, (t) => t.message.includes("cannot be kept"));
    await sleep(2000); // five keepings more, every one refused
    const t = await town(page);
    const said = await page.evaluate(() => window.refusalsSaid);
    check("storage refusing every keeping of edits is said once, with the reason",
          said === 1 && t.message.startsWith("Your unsaved edits cannot be kept in this " +
          "browser: The quota has been exceeded. They stay in the game") &&
          noDoubleStop(t.message), said + " times: " + t.message);
    console.log("CASE refused keeping: " + t.message);
  });
  await inFreshProfile("forged channel messages", async (context) => {
    const page = await play(context, origin, "?play");
    const forger = await otherTab(context);
    const forged = await forger.evaluate(() => {
      const channel = new BroadcastChannel("tolvara-town");
      const messages = [
        { tab: "x", version: 5, savedAt: 10n }, { tab: "x", version: 5, savedAt: "soon" },
        { tab: "x", version: 5, savedAt: 1e300 }, { tab: "x", version: 5n, savedAt: 1 },
        { tab: "x", version: "5", savedAt: 1 }, { tab: "x", version: Infinity, savedAt: 1 },
        { tab: 7, version: 5, savedAt: 1 }, null, "text", 42, [1, 2],
      ];
      for (const message of messages)
        channel.postMessage(message);
      return messages.length;
    });
    await sleep(500);
    const t = await town(page);
    check("forged channel messages (" + forged + ": a BigInt date among them) are ignored, " +
          "with no script errors", t.otherSaves === 0 && page.errors.length === 0,
          page.errors.join("; ") + " " + t.otherSaves);
    await forger.evaluate(() => new BroadcastChannel("tolvara-town")
      .postMessage({ tab: "x", version: 5, savedAt: Date.now() }));
    check("... and a save's news as the page sends it is still heard",
          await until(page, (t) => t.otherSaves === 1), JSON.stringify(await town(page)));
  });
} catch (error) {
  check("the run ended early", false, String(error && error.stack ? error.stack : error));
} finally {
  await finish();
}
