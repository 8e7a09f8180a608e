// The gateway on its fixed port 1598, driven from the page: a fixture MCP server
// through reload and stop, a real server installed from the npm registry and
// served, and no gateway process left once the main window closes.
//
// Every program start runs a gateway on 1598, so this file is not named *.test.mjs:
// CTest runs it alone, as the test e2e_gateway.
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync, realpathSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { createServer } from "node:http";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import { binary, markedProcesses, startSession } from "./session.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const fixtureServer = resolve(here, "../../gateway/test/fixtures/server.mjs");
const catalogue = JSON.parse(readFileSync(resolve(here, "../../web/src/catalogue/builtin-catalogue.json"), "utf8"));
const memory = catalogue.servers.find((s) => s.package === "@modelcontextprotocol/server-memory");
const serversUrl = "http://localhost:1598/servers";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function statuses() {
  try {
    const response = await fetch(serversUrl);
    return response.ok ? await response.json() : undefined;
  } catch {
    return undefined;
  }
}

async function waitForStatus(id, status, ms) {
  const started = Date.now();
  let seen;
  while (Date.now() - started < ms) {
    seen = await statuses();
    if (seen?.some((s) => s.id === id && s.status === status)) return Date.now() - started;
    await sleep(25);
  }
  assert.fail(`${id} not ${status} within ${ms} ms; /servers: ${JSON.stringify(seen)}`);
}

async function waitForNoMarkedProcess(home, ms) {
  let left = [];
  for (let waited = 0; waited <= ms; waited += 50) {
    left = markedProcesses(home);
    if (left.length === 0) return;
    await sleep(50);
  }
  assert.fail(`marked processes left: ${left.join(", ")}`);
}

let app;
before(async () => {
  // Another program's gateway on the port would answer in place of ours.
  for (let i = 0; (await statuses()) !== undefined; i++) {
    if (i === 100) throw new Error(`${serversUrl} is already served by another program`);
    await sleep(100);
  }
  app = await startSession();
});
after(async () => {
  if (!app) return;
  const home = app.folders.HOME;
  await app.stop();
  // A failed test must not leave its gateway holding the port.
  for (const pid of markedProcesses(home)) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
});

// Serves `list` at the gateway's status address until a request has fetched it.
async function servedOnceToTheMonitor(list) {
  const body = JSON.stringify(list);
  let fetched;
  const served = new Promise((resolve) => (fetched = resolve));
  const servers = ["127.0.0.1", "::1"].map((host) =>
    createServer((request, response) => {
      // The pages poll the list too; only the monitor's request comes without an Origin.
      const monitor = request.url === "/servers" && request.headers.origin === undefined;
      response.on("finish", () => monitor && fetched());
      response.writeHead(200, { "content-type": "application/json" }).end(body);
    })
      // A machine without ::1 is served on 127.0.0.1 alone.
      .on("error", () => {})
      .listen(1598, host),
  );
  const timeout = sleep(15000).then(() => "timeout");
  const outcome = await Promise.race([served, timeout]);
  await Promise.all(servers.map((server) => new Promise((r) => server.close(r))));
  assert.notEqual(outcome, "timeout", "the monitor did not fetch the list within 15 s");
}

// Sets a record of a store from the page; the store writes it on its own shortly after.
const setRecord = (store, key, value) =>
  app.evalAsync(
    `const ipc = window.__AMBRIN_IPC__;
     const rid = await ipc.invoke("plugin:store|load", { path: arguments[0], options: { autoSave: true } });
     await ipc.invoke("plugin:store|set", { rid, key: arguments[1], value: arguments[2] });`,
    [store, key, value],
  );

// `reload` answers only when its gateway has ended: the page keeps the promise.
const startReload = () =>
  app.evalAsync(`window.__reload = window.__AMBRIN_IPC__.invoke("reload", {}); return null;`);

// How fast is for `make bench` to tell (gateway reload); here a busy machine must not fail it.
test("reload serves a manual stdio server, and stop ends every marked process", async () => {
  await setRecord("mcp.json", "fixture", {
    name: "fixture",
    enabled: true,
    configure: { command: "node", args: [fixtureServer, "fixture"] },
  });
  await startReload();
  const elapsed = await waitForStatus("fixture", "running", 30000);
  console.log(`reload to running: ${elapsed} ms`);

  assert.deepEqual(await app.invoke("stop"), { ok: true, value: null });
  assert.deepEqual(await app.evalAsync("return await window.__reload"), { ok: true, value: "started" });
  await waitForNoMarkedProcess(app.folders.HOME, 3000);
  assert.equal(await statuses(), undefined);
});

test("a server installed from the npm registry is served after reload", async () => {
  const install = await app.evalAsync(
    `const ipc = window.__AMBRIN_IPC__;
     const frames = [];
     const id = ipc.channel((frame) => frames.push(frame));
     const answer = await ipc.invoke("install", { metadata: arguments[0], channel: "__CHANNEL__:" + id });
     for (let i = 0; i < 200 && !frames.some((f) => f.message === "exit: 0"); i++) {
       await new Promise((r) => setTimeout(r, 10));
     }
     return { answer, frames };`,
    [memory],
  );
  assert.equal(install.ok, true, JSON.stringify(install.error));
  const { answer, frames } = install.value;
  assert.equal(answer, "installed", JSON.stringify(frames));
  const messages = frames.filter((f) => !f.end).map((f) => f.message);
  assert.deepEqual(
    frames.filter((f) => !f.end).map((f) => f.index),
    messages.map((_, i) => i),
    "frames out of order",
  );
  assert.ok(messages.length >= 2, `no npm line: ${JSON.stringify(messages)}`);
  assert.equal(messages.at(-1), "exit: 0");
  assert.equal(messages.filter((m) => m.startsWith("exit: ")).length, 1);
  assert.ok(messages.some((m) => /added \d+ packages?/.test(m)), JSON.stringify(messages));

  const changed = await app.evalAsync(
    `const ipc = window.__AMBRIN_IPC__;
     window.__changed = [];
     const channel = ipc.channel((frame) => { if (!frame.end) window.__changed.push(frame.message.payload); });
     return await ipc.invoke("plugin:event|listen",
       { event: "servers-changed", target: { kind: "Any" }, handler: channel });`,
  );
  assert.equal(changed.ok, true, JSON.stringify(changed.error));

  // The monitor tells of changes only after it has seen one list: a stand-in serves one in
  // place of the stopped gateway until the monitor has fetched it.
  await servedOnceToTheMonitor([{ id: "stand-in", status: "running" }]);
  await setRecord("servers.json", memory.id, {
    installed: true,
    enabled: true,
    args: { memoryFilePath: join(app.folders.HOME, "memory.jsonl") },
    metadata: memory,
  });
  await startReload();
  await waitForStatus(memory.id, "running", 20000);

  // The monitor looks every 1 to 4 s and tells the pages when the list changes.
  let heard = [];
  for (let i = 0; i < 100 && heard.length === 0; i++) {
    await sleep(100);
    heard = (await app.evalAsync("return window.__changed")).value;
  }
  const log = readFileSync(join(app.folders.XDG_DATA_HOME, "com.ambrin.client", "logs", "Ambrin.log"), "utf8");
  assert.ok(heard.length > 0, `servers-changed did not reach the page; monitor log:\n${log.split("\n").filter((l) => l.includes("monitor")).join("\n")}`);
  assert.equal(heard[0], "changed");
});

test("closing the main window ends the gateway and its servers", async () => {
  assert.ok(markedProcesses(app.folders.HOME).length > 0, "no gateway was running");
  try {
    await app.delete("/window");
  } catch {
    // the program may end before it answers
  }
  await waitForNoMarkedProcess(app.folders.HOME, 5000);
});

// The program that WebKitWebDriver started for the session.
function programPid(driverPid) {
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "latin1");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (parent === driverPid && realpathSync(`/proc/${pid}/exe`) === realpathSync(binary)) return Number(pid);
    } catch {
      // ended meanwhile, or not ours to read
    }
  }
  return undefined;
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

test("SIGTERM closes the program as the main window's close does: gateway ended, stores saved", async () => {
  await app.stop();
  app = await startSession();
  const home = app.folders.HOME;
  const appData = join(app.folders.XDG_DATA_HOME, "com.ambrin.client");
  const pidFile = join(appData, "mcp-proxy", "pid");
  // The start-up task's gateway serves an empty list.
  for (let i = 0; i < 200 && !(existsSync(pidFile) && (await statuses()) !== undefined); i++) await sleep(50);
  assert.ok(existsSync(pidFile), "no gateway was running");
  const pid = programPid(app.driverPid);
  assert.ok(pid, "the program's process was not found");

  // Sent before the store's own save, 100 ms after the change.
  await setRecord("mcp.json", "unsaved", { name: "unsaved", enabled: false, configure: { command: "x" } });
  process.kill(pid, "SIGTERM");
  for (let i = 0; i < 200 && alive(pid); i++) await sleep(50);
  assert.equal(alive(pid), false, "the program did not end");

  assert.equal(existsSync(pidFile), false, "the gateway was not ended by the program");
  const log = readFileSync(join(appData, "logs", "Ambrin.log"), "utf8");
  assert.match(log, /Gateway pid destroyed: /);
  const saved = JSON.parse(readFileSync(join(app.folders.XDG_CONFIG_HOME, "com.ambrin.client", "mcp.json"), "utf8"));
  assert.equal(saved.unsaved?.name, "unsaved");
  await waitForNoMarkedProcess(home, 3000);
});
