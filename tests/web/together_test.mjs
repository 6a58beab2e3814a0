// Building a town together in the page, in headless Chromium: a ?join= that
// is no join address (another scheme, a hostile string, one too long, a bad
// fragment) is said on the town's line and the game plays the player's own
// town; "Build together" makes the town in the page on a real town server
// (nats-server and tolvara-server started here, on ports they pick, stopped
// by their PIDs), turns the page's address into the town's ?join=, joins it
// and offers both invites, whose links the server answers with the page's
// town; a piece placed there reaches the server and a watcher, whose own
// edit is refused and said; an edit made while the server sleeps is kept
// across a reload and reaches the town once the server is back; a server
// that is not there is said, and the game plays on.
//
//   node together_test.mjs SITE_DIR DATA_DIR   (TOLVARA_SERVER_PROGRAM: tolvara-server)
import { execFileSync } from "node:child_process";
import { aimEditModeAhead, check, kEnter, pressKey, sleep, startRun, state } from "./harness.mjs";
import { kJoinInPage, startTownServers } from "./town_servers.mjs";

const [siteDir] = process.argv.slice(2);
const kWholeRunMs = 200000;
const kPageMs = 20000;

const { origin, browser, finish } = await startRun(siteDir, kWholeRunMs);

async function open(query) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.goto(origin + query, { timeout: kPageMs });
  await page.waitForFunction(() => ["playing", "failed"].includes(document.body.dataset.state),
                             { timeout: kPageMs });
  return { page, errors };
}
const townLine = (page) => page.evaluate(() => document.getElementById("town-status").textContent);
const together = (page) => page.evaluate(() => {
  const t = window.tolvara.together;
  return { address: t.address, problem: t.problem, state: t.state, made: t.made,
           message: t.message, invites: t.invites(), lastInvite: t.lastInvite };
});

// ---- A ?join= that is no join address ----------------------------------------

const kBadJoins = [
  { what: "a javascript: address", join: "javascript:alert(document.domain)",
    says: "only ws:// and wss:// addresses join a town" },
  { what: "markup", join: "<img src=x onerror=alert(1)>",
    says: "only ws:// and wss:// addresses join a town" },
  { what: "an http address", join: "http://127.0.0.1:1/#town=abc&key=def",
    says: "only ws:// and wss:// addresses join a town" },
  { what: "100 KB", join: "ws://" + "a".repeat(100 * 1024), says: "the address is too long" },
  { what: "a town of capitals", join: "ws://127.0.0.1:1/#town=ABC&key=def",
    says: "the address's town is not lower-case letters and digits" },
  { what: "no fragment", join: "ws://127.0.0.1:1/", says: "the address has no #town=" },
  { what: "no key", join: "ws://127.0.0.1:1/#town=abc", says: "the address holds no key" },
  { what: "a control character", join: "ws://127.0.0.1:1/#town=a\u0007&key=b",
    says: "the address holds control characters" },
];
for (const bad of kBadJoins) {
  const { page, errors } = await open("?play&join=" + encodeURIComponent(bad.join));
  const seen = await together(page);
  check(bad.what + ": the game plays the player's own town", (await state(page)) === "playing",
        await state(page));
  check(bad.what + ": refused with why", seen.problem !== null && seen.problem.includes(bad.says),
        seen.problem);
  const line = await townLine(page);
  check(bad.what + ": said on the town's line",
        line.includes("Cannot join the town of this link: " + bad.says), line);
  check(bad.what + ": nothing joined, no invite", seen.address === null &&
        seen.invites.build === null && seen.invites.watch === null, JSON.stringify(seen));
  check(bad.what + ": no markup made, no error thrown",
        (await page.evaluate(() => document.querySelectorAll("#town-status *, img").length)) === 0 &&
        errors.length === 0, errors.join("; "));
  await page.close();
}

// ---- Build together ------------------------------------------------------------

const serverProgram = process.env.TOLVARA_SERVER_PROGRAM || "";
let haveNats = true;
try { execFileSync("nats-server", ["--version"], { stdio: "ignore" }); } catch { haveNats = false; }
if (serverProgram === "" || !haveNats) {
  console.log("SKIP Build together: " + (serverProgram === "" ? "no TOLVARA_SERVER_PROGRAM"
                                                              : "no nats-server"));
  await finish();
}

const towns = await startTownServers(serverProgram, origin);
try {
  const { page, errors } = await open("?play");
  // Asks a server that is not there first: said, and the game plays on.
  const build = async (address) => {
    await page.click("#together-build");
    await page.waitForSelector("#together-server", { timeout: kPageMs });
    await page.$eval("#together-server", (input) => { input.value = ""; });
    await page.type("#together-server", address);
    await page.click("#together-ask button[type=submit]");
    await page.waitForFunction(() => ["alone", "joining", "joined"].includes(
      window.tolvara.together.state) && window.tolvara.together.message !== "" &&
      !window.tolvara.together.message.startsWith("Making"), { timeout: kPageMs });
  };
  await build("ws://127.0.0.1:1/");
  let seen = await together(page);
  check("a server not there: said", seen.message ===
        "No town was made: the server: the server cannot be reached.", seen.message);
  check("a server not there: the game plays on", (await state(page)) === "playing" &&
        seen.made === null);

  // The player's name: held to the town's rules, kept in the browser, and
  // the one others in the town see.
  await page.$eval("#together-name", (field) => {
    field.value = "  <b>Ann</b>\u0007 the builder of towns ";
    field.dispatchEvent(new Event("change"));
  });
  const kShownName = "bAnn/b the builder of to";
  check("the name is held to the town's rules", (await page.evaluate(() =>
    [document.getElementById("together-name").value, window.tolvara.together.name(),
     window.localStorage.getItem("tolvara.playerName")])).every((name) => name === kShownName));

  await build(towns.url());
  seen = await together(page);
  check("the town is made on the server", seen.made !== null, seen.message);
  await page.waitForFunction(() => window.tolvara.together.state === "joined",
                             { timeout: kPageMs }).catch(() => {});
  seen = await together(page);
  check("the page joins the town it made, as a builder", seen.state === "joined" &&
        (await page.evaluate(() => window.tolvara.together.mayEdit)) === true, seen.message);
  const search = await page.evaluate(() => window.location.search);
  check("the page's address joins the town made",
        seen.made !== null && new URLSearchParams(search).get("join") === seen.made.build &&
        new URLSearchParams(search).has("play"), search);
  check("both invites offered", seen.invites.build !== null && seen.invites.watch !== null,
        JSON.stringify(seen.invites));
  await page.click("#together-invite-build");
  seen = await together(page);
  check("the build invite is the page's link with ?join=",
        seen.lastInvite === origin.replace(/\/$/, "") + "/?join=" +
        encodeURIComponent(seen.made.build), seen.lastInvite);
  check("the invite is shown to select where nothing may be copied",
        (await page.$eval("#town-link", (field) => !field.hidden && field.value)) ===
        seen.lastInvite);
  await page.click("#together-invite-watch");
  seen = await together(page);
  const buildKey = new URLSearchParams(seen.made.build.split("#")[1]).get("key");
  check("the watch invite carries no build key",
        seen.lastInvite !== null && !decodeURIComponent(seen.lastInvite).includes(buildKey),
        seen.lastInvite);
  check("no key in the server's log", !towns.log().includes(buildKey));

  // Another player in the town is told of the page's player by its name.
  const nameSeen = await page.evaluate(async (address) => {
    const hash = address.indexOf("#");
    const fields = new URLSearchParams(address.slice(hash + 1));
    const text = (s) => [s.length, ...[...s].map((c) => c.charCodeAt(0))];
    const socket = new WebSocket(address.slice(0, hash));
    socket.binaryType = "arraybuffer";
    return await new Promise((resolve) => {
      const timer = setTimeout(() => { socket.close(); resolve("no player told of"); }, 10000);
      socket.onopen = () => socket.send(new Uint8Array([
        1, 0, 2, ...text(fields.get("town")), ...text(fields.get("key")), ...text("other"),
        ...text("other" + Date.now())]));
      socket.onmessage = (event) => {
        const got = new Uint8Array(event.data);
        if (got[0] !== 10) // a Player: kind, number (4 bytes), name
          return;
        clearTimeout(timer);
        socket.close();
        resolve(String.fromCharCode(...got.slice(6, 6 + got[5])));
      };
    });
  }, seen.made.build);
  check("the others in the town see the player's name", nameSeen === kShownName, nameSeen);

  // What the server holds is the town the page had.
  const asBuilder = await page.evaluate(kJoinInPage, seen.made.build);
  const asWatcher = await page.evaluate(kJoinInPage, seen.made.watch);
  const pageLevels = await page.evaluate(() => [0, 1].map((n) =>
    new TextDecoder("latin1").decode(window.tolvara.town.levelFile(n))));
  const agrees = (serverText, pageText) => {
    const page = pageText.split(/\r\n|\n|\r/);
    const server = serverText.split("\n");
    let pieces = 0;
    for (let row = 0; row < 40; row++)
      for (let column = 0; column < 40; column++) {
        const held = server[row][column];
        const had = (page[row] || "")[column] || ".";
        if (held !== ".") {
          pieces++;
          if (held !== had)
            return -1;
        }
      }
    return pieces;
  };
  check("the build link joins as a builder", asBuilder.mayEdit === true, JSON.stringify(asBuilder));
  check("the watch link joins as a watcher", asWatcher.mayEdit === false,
        JSON.stringify(asWatcher).slice(0, 80));
  for (const n of [0, 1]) {
    const pieces = asBuilder.error ? -1 : agrees(n === 0 ? asBuilder.one : asBuilder.two,
                                                 pageLevels[n]);
    check("level file " + (n + 1) + " on the server is the page's (" + pieces + " pieces)",
          pieces > 0);
  }

  // ---- A piece placed in the page: the server and a watcher see it ----------

  const cellOf = (text, column, row) => text.split(/\r\n|\n|\r/)[row - 1][column - 1];
  const pageCell = (which) => page.evaluate(() =>
    new TextDecoder("latin1").decode(window.tolvara.town.levelFile(0))).then(
    (text) => cellOf(text, 40, 17));
  const serverCell = async () => {
    const town = await page.evaluate(kJoinInPage, seen.made.build);
    return town.error ? town.error : cellOf(town.one, 40, 17);
  };
  const before = await pageCell();
  await aimEditModeAhead(page);
  await pressKey(page, ...kEnter);
  const until = async (what, ms = 10000) => {
    const end = Date.now() + ms;
    while (Date.now() < end) {
      if (await what())
        return true;
      await sleep(100);
    }
    return false;
  };
  const placed = await pageCell();
  check("the page places a piece at (40, 17)", placed !== before && placed !== ".",
        before + " -> " + placed);
  check("the server has the piece placed", await until(async () => (await serverCell()) === placed),
        await serverCell());

  const { page: watcher, errors: watcherErrors } =
    await open("?play&join=" + encodeURIComponent(seen.made.watch));
  await watcher.waitForFunction(() => window.tolvara.together.state === "joined",
                                { timeout: kPageMs }).catch(() => {});
  const watching = await together(watcher);
  check("the watch link joins as a watcher, with no build invite",
        watching.state === "joined" && watching.invites.build === null &&
        watching.invites.watch !== null, JSON.stringify(watching.invites));
  const watcherCell = () => watcher.evaluate(() =>
    new TextDecoder("latin1").decode(window.tolvara.town.levelFile(0))).then(
    (text) => cellOf(text, 40, 17));
  check("the watcher sees the piece placed", (await watcherCell()) === placed);
  await aimEditModeAhead(watcher);
  await pressKey(watcher, 90, 29, true); // Ctrl+Z: undo the builder's piece
  await pressKey(watcher, ...kEnter);
  await sleep(500);
  const refused = await together(watcher);
  check("the watcher's edit is refused and said", refused.message.includes("you are watching"),
        refused.message);
  check("the watcher's edit changes nothing", (await watcherCell()) === placed &&
        (await serverCell()) === placed);
  check("the watcher's page threw nothing", watcherErrors.length === 0, watcherErrors.join("; "));
  await watcher.close();

  // ---- An edit the server never had survives a reload ---------------------

  towns.pause();
  await pressKey(page, 90, 29, true); // Ctrl+Z: the piece undone, sent to a server that sleeps
  check("the undo shows in the page", await until(async () => (await pageCell()) === before));
  const keptEdits = () => page.evaluate(async () => {
    const kept = await window.TolvaraTown.store().readShared(
      new URLSearchParams(window.tolvara.together.address.split("#")[1]).get("town"));
    return kept === null ? 0 : (kept.edits.length - 36) / 8;
  });
  check("the unsent edit is kept in the browser", await until(async () =>
    (await keptEdits()) === 1));
  await towns.kill(); // what it was sent is lost with it
  await page.reload({ timeout: kPageMs });
  await page.waitForFunction(() => ["playing", "failed"].includes(document.body.dataset.state),
                             { timeout: kPageMs });
  await until(() => page.evaluate(() => window.tolvara.together.restored > 0), 5000);
  const afterReload = await together(page);
  check("the reload joins the town again, with the kept edit", afterReload.address ===
        seen.made.build && (await page.evaluate(() => window.tolvara.together.restored)) === 1,
        afterReload.message);
  check("a server that is down is said", await until(() => page.evaluate(() =>
    ["connecting", "waiting"].includes(window.tolvara.together.state))),
        (await together(page)).message);
  await towns.restart();
  check("once the server is back the page joins", await until(() => page.evaluate(() =>
    window.tolvara.together.state === "joined"), 30000), (await together(page)).message);
  check("and the kept edit reaches the town", await until(async () =>
    (await serverCell()) === before, 15000), (await serverCell()) + " " +
    JSON.stringify(await page.evaluate(() => [window.tolvara.together.refusals,
      window.tolvara.together.state, Module.ccall("TolvaraSharedPendingSize", "number", [], []),
      window.tolvara.together.restored])));
  check("the page shows the town as the server has it", (await pageCell()) === before);
  check("the kept edits are dropped once the server has them",
        await until(async () => (await keptEdits()) === 0));
  check("no error thrown", errors.length === 0, errors.join("; "));
} finally {
  await towns.stop();
}
await finish();
