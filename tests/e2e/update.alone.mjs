// Updating an installed program from version A to version B: the package installed for a
// fresh user with the executable of build A, a release endpoint on 127.0.0.1 over HTTPS
// (a certificate and key made here, trusted by the test builds A and B), and B's archive
// signed with the test's key. B differs from A in its executable (its version) and in a
// resource: versions.json names another gateway version, whose tarball B carries.
//
// The program serves the gateway on 1598, so CTest runs this file alone (e2e_update).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createPrivateKey, sign } from "node:crypto";
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  realpathSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { createServer } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

import { gatewayStatus, installPackage, waitForGateway, waitForNoGateway } from "./package.mjs";
import { markedProcesses, startSession } from "./session.mjs";

const env = process.env;
const port = Number(env.AMBRIN_UPDATE_PORT);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const root = mkdtempSync(join(tmpdir(), "ambrin-update-"));
const home = join(root, "home");
mkdirSync(home);
const data = join(home, ".local", "share");
const folders = { HOME: home, XDG_DATA_HOME: data, XDG_CONFIG_HOME: join(home, ".config"), XDG_CACHE_HOME: join(home, ".cache") };
let app;
let server;
let programPid;

after(async () => {
  server?.close();
  if (programPid) killQuietly(programPid);
  if (app) await app.stop();
  for (const pid of markedProcesses(home)) killQuietly(pid);
  rmSync(root, { recursive: true, force: true });
  rmSync(env.AMBRIN_UPDATE_CA, { force: true });
});

function killQuietly(pid, signal = "SIGKILL") {
  try {
    process.kill(pid, signal);
  } catch {
    // already gone
  }
}

async function waitFor(what, check, ms) {
  let last;
  for (const started = Date.now(); Date.now() - started < ms; await sleep(100)) {
    last = await check();
    if (last) return last;
  }
  throw new Error(`${what} within ${ms} ms`);
}

// A minisign signature file (Base64 of it, as a release manifest holds it) of `bytes`.
function minisign(bytes) {
  const key = JSON.parse(readFileSync(env.AMBRIN_UPDATE_KEY, "utf8"));
  const der = Buffer.concat([Buffer.from("302e020100300506032b657004220420", "hex"), Buffer.from(key.seed, "hex")]);
  const secret = createPrivateKey({ key: der, format: "der", type: "pkcs8" });
  const signature = sign(null, bytes, secret);
  const trusted = "timestamp:0\tfile:update.tar.gz";
  const global = sign(null, Buffer.concat([signature, Buffer.from(trusted)]), secret);
  const text =
    "untrusted comment: signature from the update test's key\n" +
    `${Buffer.concat([Buffer.from("Ed"), Buffer.from(key.keyId, "hex"), signature]).toString("base64")}\n` +
    `trusted comment: ${trusted}\n${global.toString("base64")}\n`;
  return Buffer.from(text).toString("base64");
}

function nextPatch(version) {
  const [major, minor, patch] = version.split(".").map(Number);
  return `${major}.${minor}.${patch + 1}`;
}

// B's archive: the package with B's executable and version file, and its gateway tarball
// repacked under the next patch version, which B's versions.json names.
function makeArchiveB() {
  const folder = join(root, "b");
  mkdirSync(folder);
  execFileSync("tar", ["xzf", env.AMBRIN_PACKAGE, "-C", folder]);
  const [top] = readdirSync(folder);
  const tree = join(folder, top);
  copyFileSync(env.AMBRIN_UPDATE_B, join(tree, "ambrin"));
  const versionFile = join(tree, "version");
  writeFileSync(versionFile, `${nextPatch(readFileSync(versionFile, "utf8").trim())}\n`);

  const versionsFile = join(tree, "resources", "versions.json");
  const versions = JSON.parse(readFileSync(versionsFile, "utf8"));
  const gatewayB = nextPatch(versions.gateway);
  const tarballs = join(tree, "resources", "mcp-gateway");
  const unpacked = join(root, "gateway-b");
  mkdirSync(unpacked);
  execFileSync("tar", ["xzf", join(tarballs, `ambrin-gateway-${versions.gateway}.tgz`), "-C", unpacked]);
  const manifestFile = join(unpacked, "package", "package.json");
  writeFileSync(manifestFile, JSON.stringify({ ...JSON.parse(readFileSync(manifestFile, "utf8")), version: gatewayB }));
  rmSync(join(tarballs, `ambrin-gateway-${versions.gateway}.tgz`));
  execFileSync("tar", ["czf", join(tarballs, `ambrin-gateway-${gatewayB}.tgz`), "-C", unpacked, "package"]);
  writeFileSync(versionsFile, JSON.stringify({ ...versions, gateway: gatewayB }, null, 2));

  const archive = join(root, "ambrin-b.tar.gz");
  execFileSync("tar", ["czf", archive, "-C", folder, top]);
  return { bytes: readFileSync(archive), gatewayA: versions.gateway, gatewayB };
}

// The release endpoint: the manifest offering B, and B's archive.
async function startReleaseServer(versionB, archive) {
  const key = join(root, "key.pem");
  mkdirSync(join(env.AMBRIN_UPDATE_CA, ".."), { recursive: true });
  execFileSync("openssl", [
    "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", env.AMBRIN_UPDATE_CA,
  ], { stdio: "ignore" });
  const base = `https://127.0.0.1:${port}`;
  const manifest = {
    version: versionB,
    notes: "B",
    platforms: { "linux-x86_64": { url: `${base}/ambrin-b.tar.gz`, signature: minisign(archive) } },
  };
  server = createServer({ key: readFileSync(key), cert: readFileSync(env.AMBRIN_UPDATE_CA) }, (request, response) => {
    if (request.url === "/latest.json") {
      response.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify(manifest));
    } else if (request.url === "/ambrin-b.tar.gz") {
      response.writeHead(200, { "content-type": "application/octet-stream", "content-length": archive.length }).end(archive);
    } else {
      response.writeHead(404).end();
    }
  });
  await new Promise((done) => server.listen(port, "127.0.0.1", done));
}

// The program's process of this HOME and the file it runs.
function programProcess() {
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const exe = readlinkSync(`/proc/${pid}/exe`);
      const environ = readFileSync(`/proc/${pid}/environ`, "latin1").split("\0");
      if (exe.endsWith("/ambrin") && environ.includes(`HOME=${home}`)) return { pid: Number(pid), exe };
    } catch {
      // gone, or not ours
    }
  }
  return undefined;
}

// Adds the program's log to a failure of `wait`.
async function withProgramLog(wait) {
  try {
    return await wait();
  } catch (error) {
    const dir = appData();
    const logs = dir ? join(dir, "logs") : undefined;
    const text = logs && existsSync(logs) ? readdirSync(logs).map((f) => readFileSync(join(logs, f), "utf8")).join("\n") : "";
    throw new Error(`${error.message}\nprogram log:\n${text.split("\n").slice(-60).join("\n")}`);
  }
}

// The app-data folder, named by the application identifier.
const appData = () => readdirSync(data).map((name) => join(data, name)).find((dir) => existsSync(join(dir, "mcp-proxy")));

test("an update from A to B swaps the whole tree; the restarted program is B and runs B's gateway", async () => {
  // A, installed as a user would install it.
  const packageA = join(root, "a");
  mkdirSync(packageA);
  execFileSync("tar", ["xzf", env.AMBRIN_PACKAGE, "-C", packageA]);
  const [topA] = readdirSync(packageA);
  copyFileSync(env.AMBRIN_UPDATE_A, join(packageA, topA, "ambrin"));
  execFileSync("tar", ["czf", join(root, "ambrin-a.tar.gz"), "-C", packageA, topA]);
  installPackage(join(root, "ambrin-a.tar.gz"), join(root, "installed-a"), home);
  const treeA = realpathSync(join(data, "ambrin", "current"));

  const b = makeArchiveB();
  await waitForNoGateway(10_000);
  app = await startSession({ binary: join(data, "ambrin", "current", "ambrin"), env: folders });
  const versionA = (await app.invoke("plugin:app|version")).value;
  const versionB = versionA.replace(/\d+$/, (p) => String(Number(p) + 1));
  await startReleaseServer(versionB, b.bytes);
  await waitForGateway(60_000);
  const started = programProcess();
  assert.ok(started?.exe.startsWith(`${treeA}/`), `A runs from its tree: ${JSON.stringify(started)}`);
  programPid = started.pid;

  const updated = await app.evalAsync(
    `const ipc = window.__AMBRIN_IPC__;
     const update = await ipc.invoke("plugin:updater|check", {});
     const events = [];
     const channel = ipc.channel((frame) => { if (!frame.end) events.push(frame.message.event); });
     const bytes = await ipc.invoke("plugin:updater|download", { onEvent: "__CHANNEL__:" + channel, rid: update.rid });
     await ipc.invoke("stop", {});
     // A double click: two installs of the same download at once.
     const install = () => ipc.invoke("plugin:updater|install", { updateRid: update.rid, bytesRid: bytes });
     const installs = await Promise.allSettled([install(), install()]);
     return {
       version: update.version,
       current: update.currentVersion,
       events,
       installs: installs.map((i) => (i.status === "fulfilled" ? "installed" : String(i.reason?.message ?? i.reason))),
     };`,
  );
  assert.equal(updated.ok, true, JSON.stringify(updated.error));
  assert.deepEqual(updated.value.version, versionB);
  assert.deepEqual(updated.value.current, versionA);
  assert.equal(updated.value.events.at(0), "Started");
  assert.equal(updated.value.events.at(-1), "Finished");
  // One install wins; the other is refused while it runs, never a second success.
  assert.deepEqual(
    [...updated.value.installs].sort(),
    ["another install of the program is under way; try again once it has finished", "installed"],
  );

  // The whole new tree is in place, the running one untouched.
  const treeB = realpathSync(join(data, "ambrin", "current"));
  assert.notEqual(treeB, treeA);
  const versionsB = JSON.parse(readFileSync(join(treeB, "resources", "versions.json"), "utf8"));
  assert.equal(versionsB.gateway, b.gatewayB);
  assert.ok(existsSync(join(treeA, "ambrin")));
  assert.equal(execFileSync(join(treeB, "ambrin"), ["--version"], { env: {} }).toString().trim(), versionB);
  // A, which still runs, and B are all that the releases folder holds.
  assert.deepEqual(
    readdirSync(join(data, "ambrin", "releases")).sort(),
    [treeA, treeB].map((tree) => tree.split("/").at(-1)).sort(),
  );

  // The restart replaces the program under the driver, which may then fail to answer; the
  // process itself tells what happened.
  await app
    .evalAsync(`window.__AMBRIN_IPC__.invoke("plugin:process|restart", {}); return null;`)
    .catch(() => undefined);
  const restarted = await waitFor(
    "the process did not start B's executable",
    () => {
      const now = programProcess();
      return now?.pid === programPid && now.exe === join(treeB, "ambrin") ? now : undefined;
    },
    30_000,
  );
  assert.equal(restarted.pid, programPid);

  // B installs and starts the gateway that its versions.json names, on its own tree's Node.js.
  await withProgramLog(() => waitFor(
    "B's gateway did not start",
    async () => {
      const dir = appData();
      if (!dir || (await gatewayStatus()) === undefined) return false;
      const version = readFileSync(join(dir, "mcp-proxy", "version"), "utf8").trim();
      const installed = join(dir, "mcp-proxy", "runtime", "node_modules", "@ambrin", "gateway", "package.json");
      return version === b.gatewayB && JSON.parse(readFileSync(installed, "utf8")).version === b.gatewayB;
    },
    60_000,
  ));
  const runtimes = markedProcesses(home).map((pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`);
    } catch {
      return "";
    }
  });
  assert.ok(runtimes.some((exe) => exe.startsWith(`${treeB}/resources/node/`)), JSON.stringify(runtimes));

  // B reports its version: the restarted process ends, and the installed program starts again.
  killQuietly(programPid, "SIGTERM");
  await waitFor("the program did not end", () => !programProcess(), 20_000);
  programPid = undefined;
  await app.stop();
  for (const pid of markedProcesses(home)) killQuietly(pid);
  await waitForNoGateway(20_000);
  app = await startSession({ binary: join(data, "ambrin", "current", "ambrin"), env: folders });
  assert.deepEqual(await app.invoke("plugin:app|version"), { ok: true, value: versionB });
});
