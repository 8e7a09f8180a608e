// The package of `make package` (AMBRIN_PACKAGE): its install script installs it for a
// fresh user, without root, and the installed program starts from the desktop entry's
// command with the resources of its own tree.
//
// The program serves the gateway on 1598, so CTest runs this file alone (e2e_package).
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  realpathSync,
  renameSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { createInterface } from "node:readline";
import { after, test } from "node:test";
import { fileURLToPath } from "node:url";
import { crc32 } from "node:zlib";

import { gatewayStatus, installPackage, runInstallScript, unpackPackage, waitForGateway, waitForNoGateway } from "./package.mjs";
import { markedProcesses, startSession } from "./session.mjs";

const archive = process.env.AMBRIN_PACKAGE;
const fixtureServer = fileURLToPath(new URL("../../gateway/test/fixtures/server.mjs", import.meta.url));

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A space in the path, as in many home folders, tests the desktop entry's quoting.
const root = mkdtempSync(join(tmpdir(), "ambrin package-"));
const home = join(root, "home");
mkdirSync(home);
const data = join(home, ".local", "share");
const folders = { HOME: home, XDG_DATA_HOME: data, XDG_CONFIG_HOME: join(home, ".config"), XDG_CACHE_HOME: join(home, ".cache") };
let app;
let client;

after(async () => {
  client?.kill("SIGKILL");
  if (app) await app.stop();
  killMarked();
  // The servers of a gateway that a client started carry no mark, only this HOME.
  for (const pid of processesOfHome()) killQuietly(pid);
  rmSync(root, { recursive: true, force: true });
});

function killQuietly(pid) {
  try {
    process.kill(pid, "SIGKILL");
  } catch {
    // already gone
  }
}

function killMarked() {
  for (const pid of markedProcesses(home)) killQuietly(pid);
}

function processesOfHome() {
  return readdirSync("/proc").filter((pid) => {
    try {
      return /^\d+$/.test(pid) && readFileSync(`/proc/${pid}/environ`, "latin1").split("\0").includes(`HOME=${home}`);
    } catch {
      return false;
    }
  }).map(Number);
}

async function waitFor(what, check, ms) {
  for (const started = Date.now(); Date.now() - started < ms; await sleep(100)) {
    const found = await check();
    if (found) return found;
  }
  throw new Error(`${what} within ${ms} ms`);
}

// The files the gateway's processes of this HOME execute.
function markedExecutables() {
  return markedProcesses(home).map((pid) => {
    try {
      return { pid, exe: readlinkSync(`/proc/${pid}/exe`) };
    } catch {
      return { pid, exe: "" };
    }
  });
}

// The processes that execute a file of `tree`.
function runningFrom(tree) {
  return readdirSync("/proc").filter((pid) => {
    try {
      return /^\d+$/.test(pid) && readlinkSync(`/proc/${pid}/exe`).startsWith(`${tree}/`);
    } catch {
      return false;
    }
  });
}

function sections(file) {
  return execFileSync("readelf", ["--wide", "--section-headers", file], { encoding: "utf8" });
}

function buildId(file) {
  return /Build ID: ([0-9a-f]+)/.exec(execFileSync("readelf", ["--notes", file], { encoding: "utf8" }))?.[1];
}

// Width and height from a PNG file's header chunk.
function pngSize(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.subarray(1, 4).toString("latin1"), "PNG", `${file} is not a PNG file`);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

test("the install script installs the program, its desktop entry and icons per user", () => {
  assert.ok(archive, "AMBRIN_PACKAGE names the archive");
  installPackage(archive, root, home);

  const entry = join(data, "applications", "ambrin.desktop");
  execFileSync("desktop-file-validate", [entry]);
  const exec = /^Exec="(.*)"$/m.exec(readFileSync(entry, "utf8"));
  assert.ok(exec, "the entry's command is one quoted path");
  assert.equal(exec[1], join(data, "ambrin", "current", "ambrin"));

  for (const [size, pixels] of [["32x32", 32], ["128x128", 128], ["256x256", 256]]) {
    assert.deepEqual(pngSize(join(data, "icons", "hicolor", size, "apps", "ambrin.png")), [pixels, pixels]);
  }

  const tree = readlinkSync(join(data, "ambrin", "current"));
  for (const file of ["ambrin", "resources/versions.json"]) {
    assert.ok(existsSync(join(data, "ambrin", tree, file)), `${file} in the installed tree`);
  }
});

test("a second install replaces the first; the tree before is removed at the third", () => {
  const current = join(data, "ambrin", "current");
  const first = readlinkSync(current);
  installPackage(archive, root, home);
  const second = readlinkSync(current);
  assert.notEqual(second, first);
  assert.ok(existsSync(join(data, "ambrin", first)), "the replaced tree may still be running");
  installPackage(archive, root, home);
  assert.ok(!existsSync(join(data, "ambrin", first)));
  assert.deepEqual(readdirSync(join(data, "ambrin", "releases")).length, 2);
});

test("the package's executable is stripped; its debug information lies beside the archive", () => {
  const executable = join(root, readdirSync(root).find((name) => /^ambrin-\d/.test(name)), "ambrin");
  const debug = archive.replace(/\.tar\.gz$/, ".debug");
  const shipped = sections(executable);
  assert.doesNotMatch(shipped, /\.debug_info|\.symtab/);
  assert.match(sections(debug), /\.debug_info/);
  assert.ok(buildId(executable), "the executable has a build id");
  assert.equal(buildId(debug), buildId(executable));

  // The link a debugger follows: the debug file's name, padded to 4 bytes, and its CRC-32.
  const link = join(root, "debuglink");
  execFileSync("objcopy", ["--dump-section", `.gnu_debuglink=${link}`, executable, join(root, "dumped")]);
  const bytes = readFileSync(link);
  const end = bytes.indexOf(0);
  assert.equal(bytes.subarray(0, end).toString(), basename(debug));
  assert.equal(bytes.readUInt32LE(Math.ceil((end + 1) / 4) * 4), crc32(readFileSync(debug)));
});

test("the installed program starts and runs the gateway with its own tree's Node.js", async () => {
  const program = join(data, "ambrin", "current", "ambrin");
  await waitForNoGateway(10_000);
  app = await startSession({ binary: program, env: folders });
  await waitForGateway(60_000);
  const tree = realpathSync(join(data, "ambrin", "current"));
  const runtimes = markedExecutables().map(({ exe }) => exe);
  assert.ok(
    runtimes.some((exe) => exe.startsWith(`${tree}/resources/node/`) && exe.endsWith("/bin/node")),
    `the gateway runs on ${JSON.stringify(runtimes)}`,
  );
  const version = await app.invoke("plugin:app|version");
  assert.equal(readFileSync(join(tree, "version"), "utf8"), `${version.value}\n`);
});

test("installs while the program runs keep its tree, and a reload brings its gateway back", async () => {
  const running = realpathSync(join(data, "ambrin", "current"));
  installPackage(archive, root, home);
  installPackage(archive, root, home);
  assert.ok(existsSync(join(running, "ambrin")), "the running tree is kept");
  assert.ok(existsSync(join(running, "resources", "versions.json")));

  const before = new Set(markedProcesses(home));
  // A server added by hand, started by the delivered Node.js; `reload` answers once the gateway
  // it starts has ended, so the page does not wait for it.
  await app.evalAsync(
    `const ipc = window.__AMBRIN_IPC__;
     const rid = await ipc.invoke("plugin:store|load", { path: "mcp.json", options: { autoSave: true } });
     await ipc.invoke("plugin:store|set", { rid, key: "fixture", value: arguments[0] });
     ipc.invoke("reload", {});`,
    [{ name: "fixture", enabled: true, configure: { command: "node", args: [fixtureServer, "fixture"] } }],
  );
  const restarted = await waitFor(
    "the gateway and its server did not come back",
    async () => {
      const started = markedExecutables().find(({ pid, exe }) => !before.has(pid) && exe.startsWith(`${running}/resources/node/`));
      const servers = await gatewayStatus();
      return started && servers?.some((server) => server.id === "fixture" && server.status === "running") ? started : undefined;
    },
    60_000,
  );
  assert.ok(restarted.exe.endsWith("/bin/node"), restarted.exe);
});

// A client that starts the gateway as its entry says and talks to it over standard input and
// output, one JSON-RPC message a line.
function startClient(entry) {
  const child = spawn(entry.command, entry.args, { env: { HOME: home, PATH: process.env.PATH } });
  client = child;
  let errors = "";
  child.stderr.on("data", (d) => (errors += d));
  const ended = new Promise((resolve) => {
    child.once("error", (error) => resolve(error.message));
    child.once("exit", (code, signal) => resolve(`exit ${code ?? signal}`));
  });
  const pending = new Map();
  createInterface({ input: child.stdout }).on("line", (line) => {
    const message = JSON.parse(line);
    pending.get(message.id)?.(message);
    pending.delete(message.id);
  });
  child.stdin.on("error", () => {});
  let lastId = 0;
  const send = (message) => child.stdin.write(`${JSON.stringify({ jsonrpc: "2.0", ...message })}\n`);
  return {
    request(method, params = {}) {
      const id = ++lastId;
      const answer = new Promise((resolve) => pending.set(id, resolve));
      send({ id, method, params });
      const failed = ended.then((why) => {
        throw new Error(`the gateway ended (${why}): ${errors}`);
      });
      return Promise.race([answer, failed]);
    },
    notify: (method) => send({ method }),
    // The handshake; the gateway must answer with its server's information.
    async initialize() {
      const initialized = await this.request("initialize", {
        protocolVersion: "2025-03-26",
        capabilities: {},
        clientInfo: { name: "client", version: "1" },
      });
      assert.ok(initialized.result?.serverInfo, JSON.stringify(initialized));
      this.notify("notifications/initialized");
    },
    // Standard input closing ends the gateway and the servers it started.
    async close() {
      child.stdin.end();
      const killer = setTimeout(() => child.kill("SIGKILL"), 10_000);
      await ended;
      clearTimeout(killer);
      client = undefined;
    },
  };
}

test("a client's entry names the program through current and still starts the gateway after later installs", async () => {
  const claude = join(home, ".config", "Claude");
  mkdirSync(claude, { recursive: true });
  const connected = await app.invoke("change_connect", { clientId: "claude", enabled: true });
  assert.deepEqual(connected, { ok: true, value: null });
  const entry = JSON.parse(readFileSync(join(claude, "claude_desktop_config.json"), "utf8")).mcpServers.ambrin;
  assert.ok(entry.command.startsWith(join(data, "ambrin", "current", "resources", "node") + "/"), entry.command);
  assert.ok(entry.command.endsWith("/bin/node"), entry.command);

  const tree = realpathSync(join(data, "ambrin", "current"));
  await app.stop();
  app = undefined;
  killMarked();
  await waitForNoGateway(20_000);
  await waitFor("the program did not end", () => runningFrom(tree).length === 0, 20_000);
  installPackage(archive, root, home);
  installPackage(archive, root, home);
  assert.ok(!existsSync(tree), "the tree the program ran from is gone");

  // The gateway starts, and so does the server of its configuration, whose command the program
  // wrote through current too.
  const gateway = startClient(entry);
  try {
    await gateway.initialize();
    const config = readFileSync(entry.args[1], "utf8");
    assert.ok(!config.includes("/releases/"), config);
    let tools;
    await waitFor(
      `the configured server's tools were not listed (last: ${JSON.stringify(tools)})`,
      async () => {
        tools = (await gateway.request("tools/list")).result?.tools?.map((tool) => tool.name);
        return tools?.includes("fixture_pid");
      },
      20_000,
    );
  } finally {
    await gateway.close();
  }
});

test("a client connected before a release with another Node.js starts the gateway once the program has started again", async () => {
  const file = join(home, ".config", "Claude", "claude_desktop_config.json");
  const before = JSON.parse(readFileSync(file, "utf8")).mcpServers.ambrin;

  // The same release, but with the Node.js of one patch version later: its folder and
  // versions.json say so.
  const unpacked = unpackPackage(archive, join(root, "later node"));
  const versionsFile = join(unpacked, "resources", "versions.json");
  const versions = JSON.parse(readFileSync(versionsFile, "utf8"));
  const later = versions.node.replace(/\d+$/, (patch) => String(Number(patch) + 1));
  const runtimes = join(unpacked, "resources", "node");
  renameSync(join(runtimes, `node-${versions.node}-linux-x64`), join(runtimes, `node-${later}-linux-x64`));
  writeFileSync(versionsFile, JSON.stringify({ ...versions, node: later }, null, 2));
  runInstallScript(unpacked, home);
  assert.ok(!existsSync(before.command), `${before.command} is gone with the release before`);

  await waitForNoGateway(20_000);
  app = await startSession({ binary: join(data, "ambrin", "current", "ambrin"), env: folders });
  const entry = await waitFor(
    "the program did not write the client's entry anew",
    () => {
      const now = JSON.parse(readFileSync(file, "utf8")).mcpServers.ambrin;
      return existsSync(now.command) ? now : undefined;
    },
    60_000,
  );
  assert.ok(entry.command.includes(`/node-${later}-linux-x64/`), entry.command);
  assert.deepEqual(entry.args, before.args);
  await app.stop();
  app = undefined;
  killMarked();
  await waitForNoGateway(20_000);

  const gateway = startClient(entry);
  try {
    await gateway.initialize();
  } finally {
    await gateway.close();
  }
});
