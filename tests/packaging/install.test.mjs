// packaging/install.sh on small packages: the program's executable is a copy of `sleep`, so a
// test can run "the program" from an installed tree. Every test installs for a HOME of its own.
import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import {
  chmodSync,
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
import { once } from "node:events";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, test } from "node:test";

const packaging = join(dirname(fileURLToPath(import.meta.url)), "../../packaging");
const sleepProgram = execFileSync("sh", ["-c", "command -v sleep"], { encoding: "utf8" }).trim();
const scratch = mkdtempSync(join(tmpdir(), "ambrin install-"));
const children = new Set();

after(() => {
  for (const child of children) child.kill("SIGKILL");
  rmSync(scratch, { recursive: true, force: true });
});

function track(child) {
  children.add(child);
  child.on("exit", () => children.delete(child));
  return child;
}

// A package of `version` as `make package` lays it out, with `sleep` as the program.
function makePackage(version) {
  const tree = join(mkdtempSync(join(scratch, "package-")), `ambrin-${version}`);
  mkdirSync(join(tree, "icons"), { recursive: true });
  mkdirSync(join(tree, "resources"));
  copyFileSync(join(packaging, "install.sh"), join(tree, "install.sh"));
  copyFileSync(join(packaging, "ambrin.desktop"), join(tree, "ambrin.desktop"));
  for (const icon of ["32x32.png", "128x128.png", "128x128@2x.png"]) {
    writeFileSync(join(tree, "icons", icon), icon);
  }
  copyFileSync(sleepProgram, join(tree, "ambrin"));
  chmodSync(join(tree, "ambrin"), 0o755);
  writeFileSync(join(tree, "resources", "versions.json"), "{}");
  writeFileSync(join(tree, "version"), `${version}\n`);
  return tree;
}

// A user: HOME, and the environment install.sh gets (no XDG variables unless given).
function makeUser(xdg = {}) {
  const home = mkdtempSync(join(scratch, "home-"));
  const env = { PATH: process.env.PATH, HOME: home, ...xdg };
  return { home, env, root: join(home, ".local", "share", "ambrin") };
}

function install(pkg, user, { cwd = user.home, command = [] } = {}) {
  const run = spawnSync(...argv(pkg, command), { env: user.env, cwd, encoding: "utf8" });
  assert.equal(run.status, 0, `install.sh failed: ${run.stderr}`);
  return run.stdout;
}

function argv(pkg, command = []) {
  const [program, ...args] = [...command, "sh", join(pkg, "install.sh")];
  return [program, args];
}

// With `detached`, the install leads a process group of its own, as a command started from a
// terminal does.
function startInstall(pkg, user, { detached = false } = {}) {
  const child = track(spawn(...argv(pkg), { env: user.env, cwd: user.home, detached }));
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  // "close": the output has been read to its end.
  const exited = once(child, "close").then(([code, signal]) => ({ code, signal, output }));
  return { child, exited, output: () => output };
}

async function waitFor(what, check, ms = 10_000) {
  for (const started = Date.now(); Date.now() - started < ms; await new Promise((r) => setTimeout(r, 20))) {
    if (check()) return;
  }
  throw new Error(`${what} within ${ms} ms`);
}

const current = (user) => readlinkSync(join(user.root, "current"));
const currentTree = (user) => current(user).replace(/^releases\//, "");
const trees = (user) => readdirSync(join(user.root, "releases")).sort();
const complete = (user, tree) =>
  existsSync(join(user.root, "releases", tree, "ambrin")) &&
  existsSync(join(user.root, "releases", tree, "version"));

test("a relative or empty XDG_DATA_HOME counts as unset, as the program reads it", () => {
  const pkg = makePackage("1.0.0");
  for (const value of [undefined, "", "relative/data", "./data"]) {
    const user = makeUser(value === undefined ? {} : { XDG_DATA_HOME: value });
    const output = install(pkg, user);
    assert.ok(complete(user, currentTree(user)), `XDG_DATA_HOME=${value}`);
    assert.match(output, new RegExp(`installed in ${user.root}\\.`));
    const entry = readFileSync(join(user.home, ".local/share/applications/ambrin.desktop"), "utf8");
    assert.match(entry, new RegExp(`^Exec="${user.root}/current/ambrin"$`, "m"));
    assert.deepEqual(readdirSync(user.home).sort(), [".local"], `nothing else in ${user.home}`);
  }
  const user = makeUser();
  user.env.XDG_DATA_HOME = join(user.home, "data");
  install(pkg, user);
  assert.ok(existsSync(join(user.home, "data", "ambrin", "current", "ambrin")));
  assert.ok(!existsSync(user.root));
});

test("trees that a running process executes from survive later installs; the rest go", async () => {
  const pkg = makePackage("1.0.0");
  const user = makeUser();
  install(pkg, user);
  const first = currentTree(user);
  const program = track(spawn(join(user.root, "current", "ambrin"), ["600"], { stdio: "ignore" }));
  const firstTree = realpathSync(join(user.root, "releases", first));
  await waitFor("the program did not run from its tree", () => {
    try {
      return readlinkSync(`/proc/${program.pid}/exe`).startsWith(`${firstTree}/`);
    } catch {
      return false;
    }
  });
  // What killed installs leave: a partial tree, and anything else.
  mkdirSync(join(user.root, "releases", "tree.Partly", "resources"), { recursive: true });
  writeFileSync(join(user.root, "releases", ".stray"), "");

  install(pkg, user);
  const second = currentTree(user);
  install(pkg, user);
  const third = currentTree(user);
  assert.deepEqual(trees(user), [first, second, third].sort(), "running, previous and current");
  for (const tree of [first, second, third]) assert.ok(complete(user, tree), tree);

  program.kill("SIGKILL");
  await once(program, "exit");
  install(pkg, user);
  const fourth = currentTree(user);
  assert.deepEqual(trees(user), [third, fourth].sort());
});

test("an install waits, and says so, while another holds the releases folder", async () => {
  const pkg = makePackage("1.0.0");
  const user = makeUser();
  install(pkg, user);
  const before = current(user);
  const holder = track(spawn("flock", [join(user.root, "releases"), "sh", "-c", "echo locked; exec cat"]));
  let held = "";
  holder.stdout.on("data", (d) => (held += d));
  await waitFor("the test did not get the lock", () => held.includes("locked"));

  const waiting = startInstall(pkg, user);
  await waitFor("install.sh did not say that it waits", () =>
    waiting.output().includes("Waiting for another install of Ambrin to finish"),
  );
  assert.equal(current(user), before, "nothing switched while it waits");

  holder.stdin.end();
  const { code, output } = await waiting.exited;
  assert.equal(code, 0, output);
  assert.notEqual(current(user), before);
  assert.ok(complete(user, currentTree(user)));
});

test("installs started together each finish and leave current naming a complete tree", async () => {
  const pkg = makePackage("1.0.0");
  const user = makeUser();
  for (let round = 0; round < 3; round++) {
    const runs = await Promise.all([startInstall(pkg, user), startInstall(pkg, user)].map((r) => r.exited));
    for (const { code, output } of runs) assert.equal(code, 0, output);
    const now = currentTree(user);
    assert.ok(complete(user, now), `round ${round}: ${now}`);
    for (const tree of trees(user)) assert.ok(complete(user, tree), `round ${round}: ${tree} is whole`);
    assert.ok(trees(user).length <= 2, `round ${round}: ${trees(user)}`);
  }
});

test("the new tree is synced to the disk before current names it", () => {
  const pkg = makePackage("1.0.0");
  const user = makeUser();
  const trace = `${user.home}.trace`;
  install(pkg, user, {
    command: ["strace", "-f", "-y", "-qq", "-o", trace, "-e", "trace=syncfs,fsync,rename,renameat,renameat2"],
  });
  const tree = realpathSync(join(user.root, "current"));
  const calls = readFileSync(trace, "utf8").split("\n");
  const synced = calls.findIndex((line) => /\b(syncfs|fsync)\(/.test(line) && line.includes(`<${tree}>)`));
  const switched = calls.findIndex((line) => /rename.*"[^"]*current\.new", .*"[^"]*\/current"/.test(line));
  assert.ok(synced >= 0, `the tree was not synced:\n${calls.join("\n")}`);
  assert.ok(switched > synced, `current was switched before the sync:\n${calls.join("\n")}`);
});

test("installing an older version over a newer one says so, in the order of the program's updater", () => {
  // Each ranks below the next.
  const chain = ["1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0"];
  const below = [
    ...chain.slice(1).map((higher, i) => [chain[i], higher]),
    ["0.5.1", "0.5.2"],
    ["0.5.9", "0.5.10"],
    ["0.5.1", "0.6.0"],
    ["0.6.0-rc.1", "0.6.0"],
    ["0.6.0-rc.2", "0.6.0-rc.10"],
    ["0.9.9", "0.10.0"],
    ["0.9.9", "1.0.0"],
    ["0.10.0", "1.0.0-alpha"],
    ["1.0.0-beta.2", "1.0.0-beta-2"],
    ["v0.9.0", "0.10.0"],
    ["1.0.0+build.9", "1.0.1"],
  ];
  // Ranked the same: a leading "v" and build metadata do not count.
  const same = [
    ["0.5.1", "0.5.1"],
    ["1.0.0", "v1.0.0"],
    ["1.0.0+build.1", "1.0.0+build.2"],
    ["1.0.0-rc.1", "1.0.0-rc.1+build.1"],
  ];
  const warning = (installed, next) => `Ambrin ${installed} is installed; installing the older version ${next} in its place.`;
  const check = (user, installed, next, warns) => {
    const output = install(makePackage(next), user);
    const what = `${installed} then ${next}:\n${output}`;
    if (warns) assert.ok(output.includes(warning(installed, next)), what);
    else assert.doesNotMatch(output, /older version/, what);
    assert.equal(readFileSync(join(user.root, "current", "version"), "utf8"), `${next}\n`);
  };
  for (const [lower, higher] of below) {
    const user = makeUser();
    install(makePackage(higher), user);
    check(user, higher, lower, true);
    check(user, lower, higher, false);
  }
  for (const [one, other] of same) {
    const user = makeUser();
    install(makePackage(one), user);
    check(user, one, other, false);
    check(user, other, one, false);
  }
});

// A process that holds a write lease on `file` until its input ends: whoever opens the file
// meanwhile waits in open() (at most the kernel's lease-break time), and the holder prints
// "opened" when that happens.
function holdLease(file) {
  const program = `
import fcntl, os, signal, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGIO])
fcntl.fcntl(fd, fcntl.F_SETLEASE, fcntl.F_WRLCK)
print("leased", flush=True)
signal.sigwait([signal.SIGIO])
print("opened", flush=True)
sys.stdin.read()
`;
  const holder = track(spawn("python3", ["-c", program, file]));
  let output = "";
  holder.stdout.on("data", (d) => (output += d));
  holder.stderr.on("data", (d) => (output += d));
  holder.on("error", (e) => (output += e));
  // Waits until the lease is gone, before the caller goes on to spawnSync and its event loop stands still.
  const release = async () => {
    holder.stdin.end();
    await once(holder, "exit");
  };
  return { output: () => output, release };
}

test("an install stopped during its copy leaves no partial tree, ends by the signal and frees the lock", async () => {
  // Ctrl+C and a closed terminal signal the install's whole process group, `kill` the script alone.
  const cases = [
    { signal: "SIGINT", group: true },
    { signal: "SIGTERM", group: false },
    { signal: "SIGHUP", group: true },
  ];
  for (const { signal, group } of cases) {
    const user = makeUser();
    install(makePackage("1.0.0"), user);
    const before = trees(user);
    const pkg = makePackage("1.0.1");
    const lease = holdLease(join(pkg, "ambrin"));
    await waitFor(`${signal}: the lease was not taken`, () => lease.output().includes("leased"));

    const run = startInstall(pkg, user, { detached: group });
    await waitFor(`${signal}: the copy did not reach the leased file`, () => lease.output().includes("opened"));
    const partial = trees(user).filter((tree) => !before.includes(tree));
    assert.equal(partial.length, 1, `${signal}: ${trees(user)}`);
    assert.ok(!complete(user, partial[0]), `${signal}: the copy is under way`);
    process.kill(group ? -run.child.pid : run.child.pid, signal);
    const ended = await run.exited;
    await lease.release();
    assert.deepEqual([ended.code, ended.signal], [null, signal], `${signal}: ${ended.output}`);
    assert.deepEqual(trees(user), before, signal);
    assert.ok(complete(user, currentTree(user)), signal);

    const output = install(pkg, user);
    assert.doesNotMatch(output, /Waiting/, signal);
    assert.equal(readFileSync(join(user.root, "current", "version"), "utf8"), "1.0.1\n", signal);
    assert.deepEqual(trees(user), [...before, currentTree(user)].sort(), signal);
  }
});

// Every file under `folder`, as paths relative to it.
function filesUnder(folder) {
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => !entry.isDirectory())
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name).slice(folder.length + 1));
}

test("the README's removal commands remove what install.sh and the program created", () => {
  const readme = readFileSync(join(packaging, "..", "README.md"), "utf8");
  const section = readme.split(/^## /m).find((part) => part.startsWith("Removing the program"));
  assert.ok(section, "the README has a section on removing the program");
  const commands = section
    .split("\n")
    .filter((line) => line.startsWith("    "))
    .map((line) => line.slice(4))
    .join("\n");
  const user = makeUser();
  install(makePackage("1.0.0"), user);
  install(makePackage("1.0.0"), user);
  // What the program keeps for this user, with the default application identifier.
  for (const file of [".local/share/com.ambrin.client/logs/Ambrin.log", ".config/com.ambrin.client/mcp.json"]) {
    mkdirSync(join(user.home, dirname(file)), { recursive: true });
    writeFileSync(join(user.home, file), "{}");
  }
  const before = filesUnder(user.home);
  assert.ok(before.some((file) => file.includes("ambrin")), before.join("\n"));

  execFileSync("sh", ["-e", "-c", commands], { env: user.env, cwd: user.home });
  const left = filesUnder(user.home).filter(
    (file) => file.includes("ambrin") || readFileSync(join(user.home, file), "utf8").includes("ambrin"),
  );
  assert.deepEqual(left, []);
});
