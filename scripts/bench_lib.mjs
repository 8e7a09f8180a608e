// What the page benches share: starting the program or the bare web view with the exec
// stamped, telling when the first server page shows with its data (from what the page
// shows: a level-one heading naming a catalogue server and the list's rows naming
// others; when it showed before the bench could look, from the page's own mark of its
// first rows), the stand-in bridge of the bare web view, the catalogues, memory readings.
//
// Exec is stamped by a small wrapper that WebKitWebDriver starts in place of the
// program: it writes the wall clock in microseconds and execs the program, so the
// stamp and the page's performance.timeOrigin share one clock.
import { chmodSync, mkdirSync, readFileSync, readdirSync, readlinkSync, rmSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { randomUUID } from "node:crypto";
import { fileURLToPath } from "node:url";
import { startSession } from "../tests/e2e/session.mjs";

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const root = resolve(fileURLToPath(import.meta.url), "../..");

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}
export const ms = (v) => `${v.toFixed(0)} ms`;
export const mib = (v) => `${v.toFixed(1)} MiB`;
export const ratio = (v) => `${v.toFixed(2)}x`;
export const verdict = (value, goal) => `(goal <= ${goal}x: ${value <= goal ? "met" : "NOT met"})`;

// ---- processes and memory ----

export function stat(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, "utf8");
  const rest = text.slice(text.lastIndexOf(")") + 2).split(" ");
  return { ppid: Number(rest[1]), comm: text.slice(text.indexOf("(") + 1, text.lastIndexOf(")")) };
}

export function descendants(rootPid) {
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const { ppid } = stat(name);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch {
      // gone
    }
  }
  const found = [];
  const visit = (pid) => {
    for (const child of children.get(pid) ?? []) {
      found.push(child);
      visit(child);
    }
  };
  visit(rootPid);
  return found;
}

// USS (private pages) and PSS in MiB, from one read of smaps_rollup.
export function memory(pid) {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  const kb = (key) => Number(new RegExp(`^${key}:\\s+(\\d+)`, "m").exec(text)?.[1] ?? 0);
  return { uss: (kb("Private_Clean") + kb("Private_Dirty")) / 1024, pss: kb("Pss") / 1024 };
}

// Resident pages of the process's own executable, private and shared, in MiB. The executable's
// pages count in a process's USS only while no other process maps the same file.
export function executablePages(pid) {
  const exe = readlinkSync(`/proc/${pid}/exe`);
  let inExe = false;
  const total = { private: 0, shared: 0 };
  for (const line of readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
    const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      inExe = head[1] === exe;
      continue;
    }
    const field = /^(Private|Shared)_(Clean|Dirty):\s+(\d+)/.exec(line);
    if (inExe && field) total[field[1] === "Private" ? "private" : "shared"] += Number(field[3]) / 1024;
  }
  return total;
}

// The program and its WebKit processes count as the shell; everything else it started (the
// gateway's Node.js process and what that runs) as the gateway.
export function groups(program) {
  const shell = [program];
  const gateway = [];
  for (const pid of descendants(program)) {
    try {
      (stat(pid).comm.startsWith("WebKit") ? shell : gateway).push(pid);
    } catch {
      // gone
    }
  }
  const sum = (pids) => {
    const total = { uss: 0, pss: 0, processes: [] };
    for (const pid of pids) {
      try {
        const m = memory(pid);
        total.uss += m.uss;
        total.pss += m.pss;
        total.processes.push({ comm: stat(pid).comm, ...m, executable: executablePages(pid) });
      } catch {
        // gone
      }
    }
    return total;
  };
  return { shell: sum(shell), gateway: sum(gateway) };
}

// Samples until two samples 500 ms apart differ by less than 1 % (at most 15 s): idle.
export async function idleMemory(program) {
  let last = groups(program);
  for (let i = 0; i < 30; i++) {
    await sleep(500);
    const now = groups(program);
    const settled = Math.abs(now.shell.uss - last.shell.uss) < last.shell.uss * 0.01;
    last = now;
    if (settled) break;
  }
  return last;
}

function environ(pid) {
  const entries = readFileSync(`/proc/${pid}/environ`, "utf8").split("\0").filter(Boolean);
  return new Map(entries.map((entry) => [entry.slice(0, entry.indexOf("=")), entry.slice(entry.indexOf("=") + 1)]));
}

// The settings a program made in its environment for its web engine: what its web process
// was started with beyond the environment the program itself was started with.
export function engineSettingsOf(program) {
  const own = environ(program);
  const web = descendants(program).find((pid) => stat(pid).comm.startsWith("WebKitWebProces"));
  if (web === undefined) throw new Error("the program has no web process");
  const settings = {};
  for (const [name, value] of environ(web)) if (own.get(name) !== value) settings[name] = value;
  return settings;
}

// ---- catalogues ----

export const builtinCatalogue = JSON.parse(readFileSync(join(root, "web/src/catalogue/builtin-catalogue.json"), "utf8"));

// A catalogue of `count` entries: the built-in ones, then copies of them under new ids and
// numbered names, dated now so that the page takes it into use.
export function catalogueOf(count) {
  const base = builtinCatalogue.servers;
  const servers = [];
  for (let i = 0; i < count; i++) {
    const entry = base[i % base.length];
    const copy = Math.floor(i / base.length);
    servers.push(copy === 0 ? entry : { ...entry, id: randomUUID(), name: `${entry.name} ${copy + 1}` });
  }
  return { timestamp: new Date().toISOString(), servers };
}

function identifier(buildDir) {
  const cache = readFileSync(join(buildDir, "CMakeCache.txt"), "utf8");
  const found = /^AMBRIN_IDENTIFIER:STRING=(.*)$/m.exec(cache);
  if (!found) throw new Error("no AMBRIN_IDENTIFIER in the build's CMakeCache.txt");
  return found[1];
}

// Writes `catalogue` as the program's catalogue cache below the data folder `dataHome`.
export function writeCatalogueCache(buildDir, dataHome, catalogue) {
  const folder = join(dataHome, identifier(buildDir), ".cache");
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "servers.json"), JSON.stringify(catalogue));
}

// ---- sessions ----

// Starts `program` through the exec stamp; the session answers before the page loads, and
// scripts run at once, so that the bench's observer is in the page early.
export async function launch(scratch, program, { args = ["--automation"], env = {}, bridge = true } = {}) {
  const wrapper = join(scratch, "exec-stamp");
  writeFileSync(wrapper, '#!/bin/bash\nprintf %s "$EPOCHREALTIME" > "$BENCH_EXEC_STAMP"\nexec "$BENCH_EXEC_PROGRAM" "$@"\n');
  chmodSync(wrapper, 0o755);
  const stamp = join(scratch, "stamp");
  rmSync(stamp, { force: true });
  const app = await startSession({
    binary: wrapper,
    args,
    bridge,
    env: { ...env, BENCH_EXEC_STAMP: stamp, BENCH_EXEC_PROGRAM: program },
    capabilities: { pageLoadStrategy: "none" },
    waitReady: false,
  });
  const exec = Number(readFileSync(stamp, "utf8")) * 1000;
  const pid = descendants(app.driverPid).find((p) => stat(p).ppid === app.driverPid);
  return { app, exec, pid };
}

// Installed once per document: notes the time of the last change to the document and the time
// the first server page shows with its data. `arguments[0]` holds the catalogue's names.
const observerScript = `
  const names = new Set(arguments[0]);
  const doc = document;
  let watch = doc.__benchWatch;
  if (!watch && doc.body) {
    const heading = () => {
      for (const h of doc.querySelectorAll('h1, [role="heading"][aria-level="1"]')) {
        if (names.has(h.textContent.trim())) return h;
      }
      return null;
    };
    const listed = (h) => {
      let count = 0;
      const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        if (!h.contains(n) && names.has(n.data.trim()) && ++count >= 2) return true;
      }
      return false;
    };
    const shown = () => {
      const h = heading();
      return h !== null && listed(h);
    };
    watch = { names, heading, shownAt: null, early: false, lastChange: performance.now() };
    new MutationObserver(() => {
      const now = performance.now();
      watch.lastChange = now;
      if (watch.shownAt === null && shown()) watch.shownAt = now;
    }).observe(doc, { subtree: true, childList: true, characterData: true, attributes: true });
    // Shown before the observer came: the page's own mark of its first rows, when it has it.
    if (shown()) {
      const mark = performance.getEntriesByName("ambrin:first-server-page")[0];
      Object.assign(watch, { shownAt: mark ? mark.startTime : performance.now(), early: !mark });
    }
    doc.__benchWatch = watch;
  }
  const nav = performance.getEntriesByType("navigation")[0];
  return {
    origin: performance.timeOrigin,
    loaded: nav && nav.domContentLoadedEventStart > 0 ? nav.domContentLoadedEventStart : null,
    shownAt: watch ? watch.shownAt : null,
    early: watch ? watch.early : false,
    unknown: window.__BENCH_UNKNOWN__ ? window.__BENCH_UNKNOWN__.length : 0,
  };`;

// Polls until `done(state)` holds; the page's own times in the answer.
// The gateway is up once its /servers answers.
export async function gatewayUp() {
  for (let i = 0; i < 600; i++) {
    try {
      if ((await fetch("http://127.0.0.1:1598/servers")).ok) return;
    } catch {
      // not listening yet
    }
    await sleep(50);
  }
  throw new Error("the gateway did not answer on port 1598");
}

export async function pollPage(app, names, done, what, timeout = 30000) {
  const started = performance.now();
  for (;;) {
    let state;
    try {
      state = await app.post("/execute/sync", { script: observerScript, args: [names] });
    } catch {
      state = null; // no document yet
    }
    if (state && done(state)) return state;
    if (performance.now() - started > timeout) throw new Error(`${what} within ${timeout} ms`);
    await sleep(5);
  }
}

// Exec to the first server page with its data, in ms.
export async function firstServerPage(run, names) {
  const state = await pollPage(run.app, names, (s) => s.shownAt !== null || s.unknown > 0, "no server page");
  if (state.unknown > 0) {
    const calls = await run.app.post("/execute/sync", { script: "return window.__BENCH_UNKNOWN__", args: [] });
    throw new Error(`the page asked the stand-in bridge what it was not taught: ${JSON.stringify(calls)}`);
  }
  return { shown: state.origin + state.shownAt - run.exec, early: state.early };
}

// ---- the bare web view's stand-in bridge ----

// The key of a call: JSON text with the members of each object in name order (the driver's
// answers reorder them) and channel references masked (a page numbers its channels in the
// order its calls happen to run): the text "__CHANNEL__:<id>" and an event listener's `handler`.
function canonical(value) {
  const sorted = (v, name) => {
    if (name === "handler" && typeof v === "number") return "__CHANNEL__";
    if (typeof v === "string" && /^__CHANNEL__:\d+$/.test(v)) return "__CHANNEL__";
    if (Array.isArray(v)) return v.map((item) => sorted(item));
    if (v && typeof v === "object") return Object.fromEntries(Object.keys(v).sort().map((k) => [k, sorted(v[k], k)]));
    return v;
  };
  return JSON.stringify(sorted(value));
}

// The page's bridge object answering at once from `answers` (command and arguments as JSON
// text -> the program's answer); a call not among them stays pending and is listed in
// window.__BENCH_UNKNOWN__ until __BENCH_ANSWER__(index, answer) settles it.
export function standInBridge(windowLabel, answers) {
  return `(() => {
  const canonical = ${canonical.toString()};
  const answers = new Map(${JSON.stringify([...answers])});
  const unknown = [];
  const waiting = [];
  let nextChannel = 1;
  const settle = (answer, resolve, reject) =>
    answer.ok ? resolve(structuredClone(answer.value)) : reject(structuredClone(answer.error));
  const ipc = Object.freeze({
    windowLabel: ${JSON.stringify(windowLabel)},
    invoke(cmd, args = {}) {
      return new Promise((resolve, reject) => {
        const answer = answers.get(canonical([cmd, args]));
        if (answer) return settle(answer, resolve, reject);
        unknown.push([cmd, args]);
        waiting.push((given) => settle(given, resolve, reject));
      });
    },
    channel() {
      return nextChannel++;
    },
    closeChannel() {},
  });
  Object.defineProperty(window, "__AMBRIN_IPC__", { value: ipc });
  Object.defineProperty(window, "__BENCH_UNKNOWN__", { value: unknown });
  Object.defineProperty(window, "__BENCH_ANSWER__", { value: (index, answer) => waiting[index](answer) });
})();`;
}

// Teaches the stand-in bridge what the program answers to the page's calls up to its first
// server page: a bare web view shows the program's pages, and each call it does not know yet is
// put to `program`, a running session of the program, and the answer kept.
export async function teachBridge(scratch, bareBinary, program, { size, env, names }) {
  const windowLabel = (await program.app.post("/execute/sync", { script: "return window.__AMBRIN_IPC__.windowLabel", args: [] }));
  const answers = new Map();
  const script = join(scratch, "stand-in-bridge.js");
  writeFileSync(script, standInBridge(windowLabel, answers));
  const bare = await launch(scratch, bareBinary, { args: ["--automation", "--pages", "--script", script, "--size", size], env, bridge: false });
  try {
    let asked = 0;
    for (;;) {
      const state = await pollPage(bare.app, names, (s) => s.shownAt !== null || s.unknown > asked, "the bare web view showed no server page");
      if (state.unknown === asked) break;
      const calls = await bare.app.post("/execute/sync", { script: "return window.__BENCH_UNKNOWN__", args: [] });
      for (; asked < calls.length; asked++) {
        const [cmd, args] = calls[asked];
        const answer = await program.app.invoke(cmd, args);
        answers.set(canonical([cmd, args]), answer);
        await bare.app.post("/execute/sync", { script: "window.__BENCH_ANSWER__(arguments[0], arguments[1])", args: [asked, answer] });
      }
    }
  } finally {
    await bare.app.stop();
  }
  writeFileSync(script, standInBridge(windowLabel, answers));
  return { script, commands: [...answers.keys()].map((key) => JSON.parse(key)[0]) };
}
