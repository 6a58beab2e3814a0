// The town servers a page's test builds with: nats-server with JetStream and
// tolvara-server, each started on a loopback port it picks itself (named in
// its log), in a folder of their own, and stopped by its PID on every way
// out; a server can be paused (SIGSTOP) and let go on, or killed.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const started = new Set();
process.on("exit", () => {
  for (const child of started)
    try { process.kill(child.pid, "SIGKILL"); } catch { /* already gone */ }
});

// Where a program's log names its port (waits at most ms).
async function portInLog(log, words, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const text = fs.existsSync(log) ? fs.readFileSync(log, "utf8") : "";
    const at = text.indexOf(words);
    if (at >= 0) {
      const port = parseInt(text.slice(at + words.length), 10);
      if (port > 0)
        return port;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error("no port in " + log + ": " +
                  (fs.existsSync(log) ? fs.readFileSync(log, "utf8").slice(-400) : "no log"));
}

function run(program, args, log) {
  const out = fs.openSync(log, "a");
  const child = spawn(program, args, { stdio: ["ignore", out, out] });
  fs.closeSync(out);
  started.add(child);
  child.on("exit", () => started.delete(child));
  return child;
}

// Stops a child by its PID: SIGTERM, then SIGKILL after a while.
async function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null)
    return;
  const gone = new Promise((resolve) => child.once("exit", resolve));
  try { process.kill(child.pid, "SIGCONT"); process.kill(child.pid, "SIGTERM"); } catch { return; }
  const timer = setTimeout(() => { try { process.kill(child.pid, "SIGKILL"); } catch { } }, 5000);
  await gone;
  clearTimeout(timer);
}

// A NATS server and a town server on it that takes pages of origin and
// makes new towns. Returns { url (ws://...), pause(), resume(), restart(),
// stop() }.
export async function startTownServers(serverProgram, origin, extra = []) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "tolvara-towns-"));
  const natsLog = path.join(folder, "nats.log");
  const nats = run("nats-server", ["-js", "-a", "127.0.0.1", "-p", "-1", "-sd",
                                   path.join(folder, "nats")], natsLog);
  const natsPort = await portInLog(natsLog, "Listening for client connections on 127.0.0.1:",
                                   15000);
  let server = null;
  let port = 0;
  const serverLog = path.join(folder, "server.log");
  const startServer = async () => {
    fs.writeFileSync(serverLog, "");
    const listen = "127.0.0.1:" + (port || 0);
    server = run(serverProgram, ["--listen", listen, "--nats", "nats://127.0.0.1:" + natsPort,
                                 "--origin", origin.replace(/\/$/, ""), "--allow-create",
                                 "--towns-per-second", "100", ...extra], serverLog);
    port = await portInLog(serverLog, "players join at ws://127.0.0.1:", 15000);
  };
  await startServer();
  return {
    url: () => "ws://127.0.0.1:" + port + "/",
    log: () => fs.readFileSync(serverLog, "utf8"),
    pause: () => process.kill(server.pid, "SIGSTOP"),
    resume: () => process.kill(server.pid, "SIGCONT"),
    kill: async () => {
      const gone = new Promise((resolve) => server.once("exit", resolve));
      process.kill(server.pid, "SIGKILL");
      await gone;
    },
    restart: startServer, // on the same port
    stop: async () => {
      await stop(server);
      await stop(nats);
      fs.rmSync(folder, { recursive: true, force: true });
    },
  };
}

// A join and the town's answer, spoken from a page's own WebSocket (in
// page.evaluate): the cells the server holds, as two level texts.
export const kJoinInPage = async (address) => {
  const hash = address.indexOf("#");
  const fields = new URLSearchParams(address.slice(hash + 1));
  const text = (s) => [s.length, ...[...s].map((c) => c.charCodeAt(0))];
  // Kind 1 (a join), version 2, town, key, name, client id.
  const bytes = new Uint8Array([1, 0, 2, ...text(fields.get("town")), ...text(fields.get("key")),
                                ...text("tester"), ...text("tester" + Date.now())]);
  const socket = new WebSocket(address.slice(0, hash));
  socket.binaryType = "arraybuffer";
  return await new Promise((resolve) => {
    const timer = setTimeout(() => resolve({ error: "no answer" }), 10000);
    socket.onopen = () => socket.send(bytes);
    socket.onerror = () => resolve({ error: "no connection" });
    socket.onmessage = (event) => {
      const got = new Uint8Array(event.data);
      clearTimeout(timer);
      socket.close();
      if (got[0] !== 2)
        return resolve({ error: "kind " + got[0] + " reason " + got[1] });
      const cells = got.slice(12);
      const level = (from) => {
        let out = "";
        for (let row = 0; row < 40; row++)
          out += String.fromCharCode(...cells.slice(from + row * 40, from + row * 40 + 40)) + "\n";
        return out;
      };
      resolve({ mayEdit: got[3] === 1, one: level(0), two: level(1600) });
    };
  });
};
