// The page benches' helpers that decide what they compare: the bare web view's stand-in
// bridge, the engine settings read from a running program, the catalogue of 1,000 entries.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, symlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { Script, createContext } from "node:vm";
import { builtinCatalogue, catalogueOf, descendants, engineSettingsOf, sleep, standInBridge } from "../../scripts/bench_lib.mjs";

function pageWith(script) {
  const window = {};
  const context = createContext({ window, structuredClone, Promise });
  new Script(script).runInContext(context);
  return window;
}

const pending = Symbol("pending");
const outcome = (promise) =>
  Promise.race([promise.then((value) => ({ value }), (error) => ({ error })), sleep(50).then(() => pending)]);

test("the stand-in bridge answers the calls it was taught, whatever their member order and channel numbers", async () => {
  const answers = new Map([
    [`["plugin:store|load",{"options":{"autoSave":true},"path":"servers.json"}]`, { ok: true, value: 7 }],
    [`["plugin:event|listen",{"event":"servers-changed","handler":"__CHANNEL__","target":{"kind":"Any"}}]`, { ok: true, value: 3 }],
    [`["install",{"channel":"__CHANNEL__","id":"a"}]`, { ok: true, value: "done" }],
    [`["read_servers",{}]`, { ok: false, error: "no cache" }],
    [`["plugin:store|entries",{"rid":7}]`, { ok: true, value: [["a", { n: 1 }]] }],
  ]);
  const { __AMBRIN_IPC__: ipc, __BENCH_UNKNOWN__: unknown } = pageWith(standInBridge("main", answers));
  assert.equal(ipc.windowLabel, "main");
  const cases = [
    [["plugin:store|load", { path: "servers.json", options: { autoSave: true } }], { value: 7 }],
    [["plugin:event|listen", { event: "servers-changed", target: { kind: "Any" }, handler: ipc.channel() }], { value: 3 }],
    [["plugin:event|listen", { event: "servers-changed", target: { kind: "Any" }, handler: 41 }], { value: 3 }],
    [["install", { id: "a", channel: "__CHANNEL__:9" }], { value: "done" }],
    [["read_servers"], { error: "no cache" }],
    [["plugin:store|load", { path: "mcp.json", options: { autoSave: true } }], pending],
    [["plugin:store|entries", { rid: 8 }], pending],
  ];
  for (const [call, expected] of cases) {
    assert.deepEqual(await outcome(ipc.invoke(...call)), expected, JSON.stringify(call));
  }
  assert.deepEqual(JSON.parse(JSON.stringify(unknown)), [
    ["plugin:store|load", { path: "mcp.json", options: { autoSave: true } }],
    ["plugin:store|entries", { rid: 8 }],
  ]);
});

test("each answer is a copy, and a call it was not taught waits for the answer given later", async () => {
  const window = pageWith(standInBridge("main", new Map([[`["plugin:store|entries",{"rid":7}]`, { ok: true, value: [["a", { n: 1 }]] }]])));
  const ipc = window.__AMBRIN_IPC__;
  (await ipc.invoke("plugin:store|entries", { rid: 7 }))[0][1].n = 2;
  assert.deepEqual(await ipc.invoke("plugin:store|entries", { rid: 7 }), [["a", { n: 1 }]]);

  const first = ipc.invoke("connects");
  const second = ipc.invoke("plugin:app|name");
  window.__BENCH_ANSWER__(1, { ok: true, value: "Ambrin" });
  window.__BENCH_ANSWER__(0, { ok: false, error: "refused" });
  assert.deepEqual(await outcome(second), { value: "Ambrin" });
  assert.deepEqual(await outcome(first), { error: "refused" });
});

test("the engine settings are what the program gave its web process beyond its own environment", async () => {
  const folder = mkdtempSync(join(tmpdir(), "bench-lib-"));
  // A process named as WebKit's web process is, started with settings its parent made.
  symlinkSync("/bin/sleep", join(folder, "WebKitWebProcess"));
  const program = spawn("/bin/sh", ["-c", 'BENCH_SETTING=on BENCH_KEPT=changed "$0/WebKitWebProcess" 30 & wait', folder], {
    env: { PATH: process.env.PATH, PWD: process.cwd(), BENCH_KEPT: "given", BENCH_SAME: "same" },
    stdio: "ignore",
  });
  try {
    for (let i = 0; descendants(program.pid).length === 0; i++) {
      assert.ok(i < 200, "the web process did not start");
      await sleep(10);
    }
    assert.deepEqual(engineSettingsOf(program.pid), { BENCH_SETTING: "on", BENCH_KEPT: "changed" });
  } finally {
    for (const pid of descendants(program.pid)) process.kill(pid);
    program.kill();
    rmSync(folder, { recursive: true, force: true });
  }
});

test("the large catalogue holds the built-in entries and numbered copies under new ids", () => {
  const catalogue = catalogueOf(1000);
  const builtin = builtinCatalogue.servers;
  assert.equal(catalogue.servers.length, 1000);
  assert.deepEqual(catalogue.servers.slice(0, builtin.length), builtin);
  assert.equal(new Set(catalogue.servers.map((s) => s.id)).size, 1000);
  assert.equal(new Set(catalogue.servers.map((s) => s.name)).size, 1000);
  assert.equal(catalogue.servers[builtin.length].name, `${builtin[0].name} 2`);
  assert.ok(Date.parse(catalogue.timestamp) >= Date.parse(builtinCatalogue.timestamp));
});
