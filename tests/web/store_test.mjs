// The page's store of towns (web/townstore.js) in headless Chromium, as a
// player would find it, each case in a browser context of its own (a fresh
// profile): two tabs saving one after the other lose nothing (the second
// tab's save goes beside as .mine, said and offered); a full store and a
// failed request say "Not saved in this browser" and the next visit opens
// the old pair whole; a page without IndexedDB (or one that will not open)
// plays and says towns cannot be kept; edits not saved survive a closed tab
// and Escape and are offered back; closing a tab with them asks first; a
// link with one character changed opens nothing as the link's. Prints how
// long a save takes from Ctrl+S.
//
//   node store_test.mjs SITE_DIR DATA_DIR WEB_DIR
import { deflateRawSync } from "node:zlib";
import { aimEditModeAhead, check, kEnter, pressKey as press } from "./harness.mjs";
import { click, inFreshProfile as inFreshProfileOf, levelFile, play, sameBytes, save,
         shippedPair, sleep, startTownRun, town, unsavedEdits, until, withCell }
  from "./town_pages.mjs";

const kWholeRunMs = 200000; // the whole run, whatever hangs
const { origin, browser, finish, dataDir, link } = await startTownRun(kWholeRunMs);
const [shippedOne, shippedTwo] = shippedPair(dataDir);
const kTab = [9, 43];
const kDelete = [46, 76];
const settle = () => sleep(300);
const wall = withCell(shippedOne, 40, 17, "R"); // what a wall placed ahead makes of Level.dat
// Edit mode, and a wall placed at the ground ahead, (40, 17).
async function placeWallAhead(page) {
  await aimEditModeAhead(page);
  await press(page, ...kEnter);
  await settle();
}

const clickOffer = (page, action) => click(page, "#town-offers button[data-action=" + action + "]");
const offered = (t, action) => t.offers.some((o) => o.actions.includes(action));
// What the game wrote on stderr: the page sends it to the console.
const log = (page) => page.console.join("\n");

const inFreshProfile = (name, work) => inFreshProfileOf(browser, name, work);

try {
  // ---- Two tabs of one profile --------------------------------------------
  // With Web Locks, and without them (the compare and the write are one
  // IndexedDB transaction all the same).
  const noLocks = (page) => page.evaluateOnNewDocument(() => {
    Object.defineProperty(Navigator.prototype, "locks", { value: undefined, configurable: true });
  });
  for (const [locks, before] of [["with Web Locks", undefined], ["without Web Locks", noLocks]]) {
    await inFreshProfile("two tabs " + locks, async (context) => {
      const a = await play(context, origin, "?play", { before });
      const b = await play(context, origin, "?play", { before });
      check("the tabs run " + locks, (await a.evaluate(() => Boolean(navigator.locks))) ===
            (before === undefined));
      await a.bringToFront();
      await placeWallAhead(a);
      const savedA = await save(a);
      check("tab A saves its Level.dat edit (" + locks + "): saved in this browser",
            savedA.saves === 1 && savedA.message.startsWith("Saved in this browser"),
            JSON.stringify(savedA));
      console.log("FIGURE a save, Ctrl+S to the store's complete: " + savedA.fromCtrlSMs +
                  " ms (from the game's save: " + savedA.lastSaveMs + " ms)");
      check("... and the game's line says so only once the store has it",
            (await log(a)).includes("tolvara: Ctrl+S: saved in this browser"));
      check("tab B hears that the saved town changed",
            await until(b, (t) => t.otherSaves === 1 && t.message.includes("changed in another tab")),
            (await town(b)).message);

      // B, opened before A's save, edits Level2.dat and saves.
      await b.bringToFront();
      await aimEditModeAhead(b);
      await press(b, ...kTab);
      await press(b, ...kEnter);
      await settle();
      const edgeTwo = await levelFile(b, 1);
      const savedB = await save(b);
      check("tab B's save goes beside A's as .mine, and B says so",
            savedB.mines === 1 && savedB.saves === 0 &&
            savedB.message.includes("Another tab saved the town") &&
            ["open-saved", "open-mine", "download-mine"].every((action) => offered(savedB, action)),
            JSON.stringify(savedB));
      check("... B's edit is in Level2.dat", !sameBytes(edgeTwo, shippedTwo));

      // A third tab: A's pair whole, B's kept and offered.
      const c = await play(context, origin, "?play", { before });
      const opened = await town(c);
      check("the next visit opens A's pair whole (A's Level.dat, the shipped Level2.dat)",
            opened.source === "saved" && sameBytes(await levelFile(c, 0), wall) &&
            sameBytes(await levelFile(c, 1), shippedTwo), JSON.stringify(opened));
      check("... and offers B's town kept beside it", offered(opened, "open-mine"),
            JSON.stringify(opened.offers));
      await clickOffer(c, "open-mine");
      await settle();
      check("B's town opens from the offer: nothing of it lost",
            sameBytes(await levelFile(c, 0), shippedOne) && sameBytes(await levelFile(c, 1), edgeTwo),
            (await town(c)).message);
      await b.bringToFront();
      await clickOffer(b, "open-saved");
      await settle();
      check("B opens the saved town (A's) from its offer", sameBytes(await levelFile(b, 0), wall));
      for (const page of [a, b, c])
        check("no script errors in a tab", page.errors.length === 0, page.errors.join("; "));
    });
  }

  // ---- A full store --------------------------------------------------------
  // Chromium holds to an origin's quota once it has written there, so the
  // store is full from the start: the town as it was is the shipped one.
  await inFreshProfile("a full store", async (context) => {
    const page = await play(context, origin, "?play");
    const session = await page.createCDPSession();
    await session.send("Storage.overrideQuotaForOrigin",
                       { origin: origin.replace(/\/$/, ""), quotaSize: 1 });
    await placeWallAhead(page);
    const full = await save(page);
    check("a save into a full store says 'Not saved in this browser: ...' and why",
          full.failures === 1 && full.saves === 0 &&
          full.message.startsWith("Not saved in this browser: ") && /full|Quota/.test(full.message),
          JSON.stringify(full));
    check("... and so does the game's line",
          (await log(page)).includes("tolvara: Ctrl+S: NOT saved in this browser"));
    await page.close({ runBeforeUnload: true });
    await sleep(500);
    check("closing the tab after a save the store refused asks first",
          page.dialogs.includes("beforeunload"), JSON.stringify(page.dialogs));
    const next = await play(context, origin, "?play");
    check("the next visit opens the town as it was (the shipped one), nothing half-saved",
          (await town(next)).source === "shipped" && sameBytes(await levelFile(next, 0), shippedOne),
          JSON.stringify(await town(next)));
  });

  // ---- A request that fails in the middle of a save ------------------------
  await inFreshProfile("a failed request", async (context) => {
    // The second put of a save (Level2.dat) fails: an add over a key there.
    const failSecondPut = (page) => page.evaluateOnNewDocument(() => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (value, key) {
        if (key === "Level2.dat" && window.failNextPair) {
          window.failNextPair = false;
          return this.add(value, "Level.dat");
        }
        return put.call(this, value, key);
      };
    });
    const page = await play(context, origin, "?play", { before: failSecondPut });
    await placeWallAhead(page);
    await save(page);
    await press(page, ...kDelete); // Level.dat changes: a mix would show it
    await press(page, ...kTab);
    await press(page, ...kEnter);  // and so does Level2.dat
    await settle();
    const pair = [await levelFile(page, 0), await levelFile(page, 1)];
    await page.evaluate(() => { window.failNextPair = true; });
    const failed = await save(page);
    check("a failed request says 'Not saved in this browser' with the browser's reason",
          failed.failures === 1 && failed.message.startsWith("Not saved in this browser: ") &&
          failed.message.includes("ConstraintError"), JSON.stringify(failed));
    await sleep(1000); // the edits, not in the saved town, kept as unsaved
    await page.close(); // a tab still open keeps its unsaved edits to itself
    const next = await play(context, origin, "?play");
    check("the next visit opens the old pair whole, not the new Level.dat with the old " +
          "Level2.dat", sameBytes(await levelFile(next, 0), wall) &&
          sameBytes(await levelFile(next, 1), shippedTwo));
    const t = await town(next);
    check("... and offers the edits the store did not save", offered(t, "restore"),
          JSON.stringify(t.offers));
    await clickOffer(next, "restore");
    await settle();
    check("... which come back whole", sameBytes(await levelFile(next, 0), pair[0]) &&
          sameBytes(await levelFile(next, 1), pair[1]) && await unsavedEdits(next));
  });

  // ---- No IndexedDB, or one that will not open ------------------------------
  const noStores = [
    { name: "no window.indexedDB", script: () => {
      Object.defineProperty(window, "indexedDB", { value: undefined, configurable: true });
    }, why: "no IndexedDB" },
    { name: "an IndexedDB that refuses to open", script: () => {
      IDBFactory.prototype.open = () => {
        throw new DOMException("The user denied permission to access the database.",
                               "SecurityError");
      };
    }, why: "refuses to open" },
  ];
  for (const noStore of noStores)
    await inFreshProfile(noStore.name, async (context) => {
      const page = await play(context, origin, "?play",
                              { before: (p) => p.evaluateOnNewDocument(noStore.script) });
      const t = await town(page);
      check("with " + noStore.name + " the game plays and the page says towns cannot be kept",
            (await page.evaluate(() => document.body.dataset.state)) === "playing" &&
            t.message.includes("Towns cannot be kept in this browser") &&
            t.message.includes(noStore.why), JSON.stringify(t));
      await placeWallAhead(page);
      const saved = await save(page);
      check("... and a save says it is not saved in this browser",
            saved.failures === 1 && saved.message.startsWith("Not saved in this browser"),
            saved.message);
      check("... with no script errors", page.errors.length === 0, page.errors.join("; "));
    });

  // ---- Unsaved edits --------------------------------------------------------
  await inFreshProfile("unsaved edits", async (context) => {
    const first = await play(context, origin, "?play");
    await aimEditModeAhead(first);
    const placedAt = Date.now();
    await press(first, ...kEnter);
    const keptInTime = await until(first, (t) => t.unsavedKept !== null);
    const keptAfterMs = (await town(first)).unsavedKept - placedAt;
    check("an edit is kept in the store within a second", keptInTime && keptAfterMs < 1000,
          keptAfterMs + " ms");
    console.log("FIGURE an edit kept as unsaved after " + keptAfterMs + " ms");
    await first.close(); // as a crash or a closed window: no question asked

    const second = await play(context, origin, "?play");
    const t = await town(second);
    const offer = t.offers.find((o) => o.actions.includes("restore"));
    check("the next visit offers 'Unsaved edits from DATE: Restore / Discard'",
          offer && offer.text.startsWith("Unsaved edits from ") &&
          offer.actions.includes("discard") && t.source === "shipped", JSON.stringify(t));
    await clickOffer(second, "restore");
    await settle();
    check("Restore puts the edit back, unsaved", sameBytes(await levelFile(second, 0), wall) &&
          await unsavedEdits(second), (await town(second)).message);
    await second.close({ runBeforeUnload: true });
    await sleep(500);
    check("closing the tab with unsaved edits asks first",
          second.dialogs.includes("beforeunload"), JSON.stringify(second.dialogs));

    // Escape ends the game with them: kept, and the page says where.
    const third = await play(context, origin, "?play");
    await clickOffer(third, "restore");
    await settle();
    await third.evaluate(() => window.tolvara.pressKey("Escape"));
    await third.waitForFunction(() => document.body.dataset.state === "ended");
    const ended = await until(third, (t) => t.message.includes("kept in this browser"));
    const status = await third.$eval("#status", (element) => element.textContent);
    check("Escape with unsaved edits keeps them in this browser and says so",
          ended && status.includes("Your unsaved edits are kept in this browser") &&
          !(await log(third)).includes("Level.dat.unsaved"), status);
    // Play again: the new game keeps its own edits, and offers the kept ones back.
    await click(third, "#play-again");
    await third.waitForFunction(() => document.body.dataset.state === "playing");
    await sleep(1200); // past the keeping of edits, which must not drop them
    const again = await town(third);
    check("... and Play again offers them back", offered(again, "restore") &&
          !(await unsavedEdits(third)), JSON.stringify(again));
    await third.close();

    const fourth = await play(context, origin, "?play");
    await clickOffer(fourth, "restore");
    await settle();
    const restored = await save(fourth);
    check("... offered back and saved", restored.saves === 1 &&
          sameBytes(await levelFile(fourth, 0), wall), JSON.stringify(restored));
    await fourth.close();
    const fifth = await play(context, origin, "?play");
    const last = await town(fifth);
    check("once saved they are the saved town, and nothing more is offered",
          last.source === "saved" && last.offers.length === 0 &&
          sameBytes(await levelFile(fifth, 0), wall), JSON.stringify(last));
  });

  // ---- A link with a character changed; an old link -------------------------
  await inFreshProfile("links", async (context) => {
    const fragment = await link.encodeTown(wall, shippedTwo);
    const at = fragment.indexOf("J", 100) > 0 ? fragment.indexOf("J", 100) : 100;
    const changed = fragment.slice(0, at) + (fragment[at] === "A" ? "B" : "A") +
                    fragment.slice(at + 1);
    const page = await play(context, origin, "?play#" + changed);
    const t = await town(page);
    check("a link with one character changed is refused and the shipped town opens",
          t.source === "shipped" && t.message.includes("The link's town cannot be opened") &&
          sameBytes(await levelFile(page, 0), shippedOne), JSON.stringify(t));
    const old = "town=" + link.base64UrlEncode(new Uint8Array(
      deflateRawSync(link.packContainer(wall, shippedTwo, link.kUncheckedVersion))));
    const oldLink = await play(context, origin, "?play#" + old);
    const o = await town(oldLink);
    check("a version 1 link opens its town and says it carries no check",
          o.source === "link" && o.message.includes("carries no check") &&
          sameBytes(await levelFile(oldLink, 0), wall), JSON.stringify(o));
  });
} catch (error) {
  check("the run ended early", false, String(error && error.stack ? error.stack : error));
} finally {
  await finish();
}
