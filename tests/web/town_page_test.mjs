// The town's storage and sharing in the page, in headless Chromium, as a
// player would check them: a wall placed in edit mode and saved with Ctrl+S
// is there after a reload; the downloaded level files are byte for byte what
// the desktop's save writes (the shipped file with the one cell changed, and
// the unedited file as shipped); F12 downloads a PNG of the very frame; a bad
// pair loaded from disk, or any pair while there are unsaved edits, leaves
// the town as it was and says why, and a good pair is played; a shared link
// opens the same town and leaves the saved town alone until a save; a
// corrupt link says why and opens the shipped town; "Shipped town" forgets
// the saved one. One browser profile for the whole run, so IndexedDB lasts
// from page to page.
//
//   node town_page_test.mjs SITE_DIR DATA_DIR WEB_DIR
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { aimEditModeAhead, check, kEnter, kF2, pressKey as press } from "./harness.mjs";
import { click, kPageMs, levelFile, play as playIn, sameBytes, shippedPair, sleep, startTownRun,
         town, withCell } from "./town_pages.mjs";

const kWholeRunMs = 150000; // the whole run, whatever hangs
const { origin, browser, finish, dataDir, link } = await startTownRun(kWholeRunMs);
const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "tolvara-downloads-"));
const [shippedOne, shippedTwo] = shippedPair(dataDir);

// Opens the page with query (?play starts the game at once) and waits for
// the first frame; downloads go to the downloads folder.
const play = (query, existing) => playIn(browser, origin, query, { existing, downloads });
const kCtrlZ = [90, 29, true];
// Lets the game run the cycles the keys queued.
const settle = () => sleep(300);

// A file the page downloads, once complete (Chromium writes NAME.crdownload first).
async function downloaded(name) {
  const file = path.join(downloads, name);
  for (let waited = 0; waited < kPageMs; waited += 100) {
    if (fs.existsSync(file))
      return fs.readFileSync(file);
    await sleep(100);
  }
  return null;
}
function clearDownloads() {
  for (const name of fs.readdirSync(downloads))
    fs.rmSync(path.join(downloads, name), { force: true });
}

// Files for the load control, in a folder of their own.
const disk = fs.mkdtempSync(path.join(os.tmpdir(), "tolvara-disk-"));
function onDisk(folder, one, two) {
  const at = path.join(disk, folder);
  fs.mkdirSync(at, { recursive: true });
  if (one !== null)
    fs.writeFileSync(path.join(at, "Level.dat"), one);
  if (two !== null)
    fs.writeFileSync(path.join(at, "Level2.dat"), two);
  return [one, two].map((bytes, n) => bytes === null ? null
                                           : path.join(at, link.kFileNames[n]))
                   .filter((file) => file !== null);
}
async function load(page, files) {
  const input = await page.$("#town-load");
  await input.uploadFile(...files);
  await page.waitForFunction((before) => window.tolvara.town.message !== before,
                             { timeout: kPageMs }, (await town(page)).message).catch(() => {});
  await settle();
  return (await town(page)).message;
}

try {
  // ---- A wall placed and saved, downloaded, and there after a reload -------
  const edited = withCell(shippedOne, 40, 17, "R");
  {
    const page = await play("?play");
    check("a fresh profile opens the shipped town", (await town(page)).source === "shipped",
          JSON.stringify(await town(page)));
    // Edit mode, the view 14 degrees down at the ground two cells ahead
    // (40, 17), and a wall placed there.
    await aimEditModeAhead(page);
    const pitch = (await page.evaluate(() => window.tolvara.viewer())).pitch;
    await press(page, ...kEnter);
    await settle();
    const unsaved = await page.evaluate(() => Module.ccall("TolvaraHasUnsavedEdits", "number",
                                                           [], []));
    const placed = await levelFile(page, 0);
    const changed = [];
    for (let i = 0; i < placed.length; i++)
      if (placed[i] !== shippedOne[i])
        changed.push(i + ":" + String.fromCharCode(placed[i]));
    check("the wall is placed at (40, 17), not yet saved",
          unsaved === 1 && sameBytes(placed, edited),
          "pitch " + pitch + ", changed bytes " + changed.join(" "));

    // The downloads: what a save would write, byte for byte.
    clearDownloads();
    await click(page, "#town-download-one");
    const one = await downloaded("Level.dat");
    check("Level.dat downloads as the desktop's save writes it: the shipped file with (40, 17) " +
          "a wall", one !== null && sameBytes(one, edited),
          one && "differs at byte " + one.findIndex((b, i) => b !== edited[i]));
    await click(page, "#town-download-two");
    const two = await downloaded("Level2.dat");
    check("Level2.dat, unedited, downloads as shipped", two !== null && sameBytes(two, shippedTwo));

    // F12: a PNG of the very frame (the window then says where it went).
    clearDownloads();
    await page.evaluate(() => window.tolvara.pressKey("F12"));
    let png = null;
    for (let waited = 0; waited < kPageMs && png === null; waited += 100) {
      const name = fs.readdirSync(downloads).find((n) => /^tolvara-.*\.png$/.test(n));
      if (name)
        png = fs.readFileSync(path.join(downloads, name));
      else
        await sleep(100);
    }
    const pixels = png && await page.evaluate(async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const picture = await createImageBitmap(new Blob([bytes], { type: "image/png" }),
                                              { colorSpaceConversion: "none",
                                                premultiplyAlpha: "none" });
      const canvas = new OffscreenCanvas(picture.width, picture.height);
      const context = canvas.getContext("2d");
      context.drawImage(picture, 0, 0);
      const rgba = context.getImageData(0, 0, picture.width, picture.height).data;
      const frame = window.tolvara.readFrame();
      // Above the bottom lines, where the game says where the picture went.
      let differing = 0;
      for (let y = 0; y < frame.height - 60; y++)
        for (let x = 0; x < frame.width; x++) {
          const a = (y * frame.width + x) * 4;
          const b = ((frame.height - 1 - y) * frame.width + x) * 3;
          if (rgba[a] !== frame.rgb[b] || rgba[a + 1] !== frame.rgb[b + 1] ||
              rgba[a + 2] !== frame.rgb[b + 2])
            differing++;
        }
      return { width: picture.width, height: picture.height, differing };
    }, png.toString("base64"));
    check("F12 downloads a PNG of the frame, pixel for pixel",
          pixels && pixels.width === 640 && pixels.height === 480 && pixels.differing === 0,
          JSON.stringify(pixels));
    if (png)
      console.log("FIGURE the F12 PNG of the start view: " + png.length + " bytes");

    await page.evaluate(() => window.tolvara.pressKey("CtrlS"));
    await page.waitForFunction(() => window.tolvara.town.saves >= 1, { timeout: kPageMs })
      .catch(() => {});
    check("Ctrl+S keeps the town in the browser", (await town(page)).saves === 1 &&
          (await town(page)).message.includes("Saved in this browser"),
          JSON.stringify(await town(page)));

    // A reload: the saved town, with the wall.
    await play("?play", page);
    check("after a reload the saved town opens", (await town(page)).source === "saved",
          JSON.stringify(await town(page)));
    check("... with the wall at (40, 17)", sameBytes(await levelFile(page, 0), edited));
    check("... and Level2.dat as it was", sameBytes(await levelFile(page, 1), shippedTwo));
    check("no script errors", page.errors.length === 0, page.errors.join("; "));
    await page.close();
  }

  // ---- Loading a pair from the disk ----------------------------------------
  {
    const page = await play("?play");
    const tooLong = Buffer.alloc(link.kLevelByteLimit + 10, 0x52);
    const bad = [
      { name: "Level.dat over 1 MiB", files: onDisk("long", tooLong, shippedTwo),
        message: "Level.dat: larger than the game edits; the town stays as it was" },
      { name: "Level2.dat only", files: onDisk("one", null, shippedTwo),
        message: "Choose the two level files together" },
      // What tolvara-level check says of it, first: not a level.
      { name: "a Level.dat of 'hello'", files: onDisk("hello", Buffer.from("hello"), shippedTwo),
        message: "not a level file as the game reads one: Level.dat:1:1: 'h' means nothing " +
                 "in Level.dat" },
      { name: "Level2.dat of binary bytes",
        files: onDisk("binary", shippedOne, Buffer.from([0, 1, 2, 0xff, 0x89, 0x50, 10])),
        message: "Level2.dat:1:1: byte 0x00 means nothing in Level2.dat" },
      { name: "the files swapped", files: onDisk("swapped", shippedTwo, shippedOne),
        message: "not a level file" },
    ];
    for (const b of bad) {
      const said = await load(page, b.files);
      check("a bad pair is refused (" + b.name + ") and the town stays as it was",
            said.includes(b.message) && sameBytes(await levelFile(page, 0), edited), said);
    }
    // A level that plays, though the checker finds cells no one can reach
    // (a ring of walls round (3, 3)): played, and the findings shown.
    let ringed = shippedOne;
    for (const [column, row] of [[2, 2], [3, 2], [4, 2], [2, 3], [4, 3], [2, 4], [3, 4], [4, 4]])
      ringed = withCell(ringed, column, row, "R");
    ringed = withCell(ringed, 3, 3, ".");
    const ringSaid = await load(page, onDisk("ring", ringed, shippedTwo));
    check("a pair with unreachable cells plays, and the page shows the checker's finding",
          ringSaid.includes("Loaded Level.dat and Level2.dat") &&
          ringSaid.includes("Level.dat:3:3: 1 open cell") &&
          sameBytes(await levelFile(page, 0), ringed), ringSaid);
    await load(page, onDisk("back", edited, shippedTwo));

    const otherOne = withCell(shippedOne, 39, 17, "B");
    const good = onDisk("good", otherOne, shippedTwo);

    // Unsaved edits first: refused as F5 refuses.
    await aimEditModeAhead(page);
    await press(page, 46, 76); // Delete: the wall at (40, 17) cleared
    await settle();
    let said = await load(page, good);
    check("with unsaved edits a pair is refused and the edits stay",
          said.includes("unsaved edits") &&
          sameBytes(await levelFile(page, 0), withCell(edited, 40, 17, ".")), said);
    await press(page, ...kCtrlZ);
    await settle();

    said = await load(page, good);
    check("a good pair is played", said.includes("Loaded Level.dat and Level2.dat") &&
          sameBytes(await levelFile(page, 0), otherOne), said);
    // Not saved: a reload opens the saved town, not the loaded one.
    await play("?play", page);
    check("a loaded pair is not the saved town until saved",
          (await town(page)).source === "saved" && sameBytes(await levelFile(page, 0), edited));
    check("no script errors while loading", page.errors.length === 0, page.errors.join("; "));
    await page.close();
  }

  // ---- Links ---------------------------------------------------------------
  {
    // The saved town's link, made by the page.
    const page = await play("?play");
    await click(page, "#town-share");
    await page.waitForFunction(() => window.tolvara.town.link !== null, { timeout: kPageMs })
      .catch(() => {});
    const made = (await town(page)).link;
    const field = await page.evaluate(() => {
      const f = document.getElementById("town-link");
      return { hidden: f.hidden, value: f.value };
    });
    check("Share link shows the link in its field", made !== null && !field.hidden &&
          field.value === made && made.includes("?play#town="), JSON.stringify(field));
    if (made)
      console.log("FIGURE the saved town's link: " + made.length + " characters");
    await page.close();

    // Another town, made here: opened by its link, the saved town untouched.
    const linkedOne = withCell(withCell(shippedOne, 40, 17, "B"), 40, 16, "B");
    const linkedTwo = withCell(shippedTwo, 40, 18, "T");
    const fragment = await link.encodeTown(linkedOne, linkedTwo);
    const shippedLink = await link.encodeTown(shippedOne, shippedTwo);
    console.log("FIGURE the shipped town's link: " + (origin.length + "#".length +
                shippedLink.length) + " characters on " + origin + " (fragment " +
                shippedLink.length + ")");
    const linked = await play("?play#" + fragment);
    check("a link opens its town", (await town(linked)).source === "link" &&
          sameBytes(await levelFile(linked, 0), linkedOne) &&
          sameBytes(await levelFile(linked, 1), linkedTwo), JSON.stringify(await town(linked)));
    check("... and says the saved town stays", (await town(linked)).message
          .includes("Your saved town stays as it is"));
    await linked.close();
    const back = await play("?play");
    check("the saved town survives a link opened and not saved",
          (await town(back)).source === "saved" && sameBytes(await levelFile(back, 0), edited));
    await back.close();

    // The page's own link opens the same town.
    if (made) {
      const again = await play(made.slice(origin.length));
      check("the page's link opens the same town", (await town(again)).source === "link" &&
            sameBytes(await levelFile(again, 0), edited) &&
            sameBytes(await levelFile(again, 1), shippedTwo));
      await again.close();
    }

    // A corrupt link: why, and the shipped town (not the saved one).
    const corrupt = [
      { name: "a character outside base64url", fragment: "town=abc*def",
        message: "not base64url" },
      { name: "cut short", fragment: fragment.slice(0, 45), message: "cannot be unpacked" },
      { name: "too long", fragment: "town=" + "A".repeat(link.kMaxFragmentLength),
        message: "the link is too long" },
    ];
    for (const c of corrupt) {
      const bad = await play("?play#" + c.fragment);
      const t = await town(bad);
      check("a corrupt link (" + c.name + ") says why and opens the shipped town",
            t.source === "shipped" && t.message.includes("cannot be opened") &&
            t.message.includes(c.message) && sameBytes(await levelFile(bad, 0), shippedOne),
            JSON.stringify(t));
      check("... with no script errors", bad.errors.length === 0, bad.errors.join("; "));
      await bad.close();
    }

    // A link saved becomes the saved town, and the address drops it.
    const keep = await play("?play#" + fragment);
    await press(keep, ...kF2);
    await keep.evaluate(() => window.tolvara.pressKey("CtrlS"));
    await keep.waitForFunction(() => window.tolvara.town.saves >= 1, { timeout: kPageMs })
      .catch(() => {});
    check("Ctrl+S on a link's town keeps it and drops the link from the address",
          (await town(keep)).saves === 1 &&
          (await keep.evaluate(() => window.location.hash)) === "",
          JSON.stringify(await town(keep)));
    await play("?play", keep);
    check("... and it opens next time", (await town(keep)).source === "saved" &&
          sameBytes(await levelFile(keep, 0), linkedOne));

    // Back to the shipped town (the confirm accepted), for good.
    await click(keep, "#town-shipped");
    await keep.waitForFunction(() => window.tolvara.town.source === "shipped",
                               { timeout: kPageMs }).catch(() => {});
    check("Shipped town plays the shipped town at once",
          sameBytes(await levelFile(keep, 0), shippedOne), JSON.stringify(await town(keep)));
    await sleep(500); // IndexedDB written
    await play("?play", keep);
    check("... and the saved town is gone after a reload",
          (await town(keep)).source === "shipped" &&
          sameBytes(await levelFile(keep, 0), shippedOne), JSON.stringify(await town(keep)));
    await keep.close();
  }
} catch (error) {
  check("the run ended early", false, String(error && error.stack ? error.stack : error));
} finally {
  fs.rmSync(downloads, { recursive: true, force: true });
  fs.rmSync(disk, { recursive: true, force: true });
  await finish();
}
