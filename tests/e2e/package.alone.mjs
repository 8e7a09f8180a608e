// The package of `make package` (AMBRIN_PACKAGE): its install script installs it for a
// fresh user, without root, and the installed program starts from the desktop entry's
// command with the resources of its own tree.
//
// The program serves the gateway on 1598, so CTest runs this file alone (e2e_package).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  realpathSync,
  rmSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

import { installPackage, waitForGateway, waitForNoGateway } from "./package.mjs";
import { markedProcesses, startSession } from "./session.mjs";

const archive = process.env.AMBRIN_PACKAGE;

// A space in the path, as in many home folders, tests the desktop entry's quoting.
const root = mkdtempSync(join(tmpdir(), "ambrin package-"));
const home = join(root, "home");
mkdirSync(home);
const data = join(home, ".local", "share");
let app;

after(async () => {
  if (app) await app.stop();
  for (const pid of markedProcesses(home)) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
  rmSync(root, { recursive: true, force: true });
});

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

test("the installed program starts and runs the gateway with its own tree's Node.js", async () => {
  const program = join(data, "ambrin", "current", "ambrin");
  await waitForNoGateway(10_000);
  app = await startSession({
    binary: program,
    env: { HOME: home, XDG_DATA_HOME: data, XDG_CONFIG_HOME: join(home, ".config"), XDG_CACHE_HOME: join(home, ".cache") },
  });
  await waitForGateway(60_000);
  const tree = realpathSync(join(data, "ambrin", "current"));
  const runtimes = markedProcesses(home).map((pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`);
    } catch {
      return "";
    }
  });
  assert.ok(
    runtimes.some((exe) => exe.startsWith(`${tree}/resources/node/`) && exe.endsWith("/bin/node")),
    `the gateway runs on ${JSON.stringify(runtimes)}`,
  );
});
