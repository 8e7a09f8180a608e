// Start time and memory of the program on its idle server page, next to a bare
// WebKitGTK window (build/bare_webview), in alternating runs. Run under Xvfb by
// scripts/bench.sh; the program starts its gateway, so it needs port 1598.
//
// Exec is stamped by a small wrapper that WebKitWebDriver starts in place of
// the program: it writes the wall clock in microseconds and execs the program,
// so the stamp and the page's performance.timeOrigin share one clock.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { chmodSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startSession } from "../tests/e2e/session.mjs";

const [buildDir] = process.argv.slice(2);
const pairs = 7;
const goals = { loaded: 1.1, shellUss: 1.3, gatewayUss: 50 };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const scratch = mkdtempSync(join(tmpdir(), "ambrin-bench-shell-"));
const wrapper = join(scratch, "exec-stamp");
writeFileSync(wrapper, '#!/bin/bash\nprintf %s "$EPOCHREALTIME" > "$BENCH_EXEC_STAMP"\nexec "$BENCH_EXEC_PROGRAM" "$@"\n');
chmodSync(wrapper, 0o755);

function stat(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, "utf8");
  const rest = text.slice(text.lastIndexOf(")") + 2).split(" ");
  return { ppid: Number(rest[1]), comm: text.slice(text.indexOf("(") + 1, text.lastIndexOf(")")) };
}

function descendants(root) {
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
  visit(root);
  return found;
}

// USS (private pages) and PSS in MiB, from one read of smaps_rollup.
function memory(pid) {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  const kb = (key) => Number(new RegExp(`^${key}:\\s+(\\d+)`, "m").exec(text)?.[1] ?? 0);
  return { uss: (kb("Private_Clean") + kb("Private_Dirty")) / 1024, pss: kb("Pss") / 1024 };
}

// Resident pages of the process's own executable, private and shared, in MiB. The executable's
// pages count in a process's USS only while no other process maps the same file.
function executablePages(pid) {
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

// USS of an idle process of the delivered Node.js runtime, alone: the floor under the gateway's.
async function runtimeFloor() {
  const [folder] = readdirSync(join(buildDir, "resources", "node"));
  const node = spawn(join(buildDir, "resources", "node", folder, "bin", "node"), ["-e", 'console.log("up"); setInterval(() => {}, 1e6)'], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  try {
    await once(node.stdout, "data");
    await sleep(1000);
    return { ...memory(node.pid), executable: executablePages(node.pid) };
  } finally {
    node.kill();
  }
}

// The program and the WebKit processes count as the shell; everything else
// it started (the gateway's Node.js process and what that runs) as the gateway.
function groups(program) {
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
async function idleMemory(program) {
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

async function pageTimes(app, mark) {
  const script = `const n = performance.getEntriesByType("navigation")[0];
    const m = arguments[0] ? performance.getEntriesByName(arguments[0])[0] : undefined;
    return { origin: performance.timeOrigin, loaded: n.domContentLoadedEventStart, rendered: m ? m.startTime : null };`;
  for (let i = 0; i < 400; i++) {
    const times = await app.post("/execute/sync", { script, args: [mark ?? null] });
    if (!mark || times.rendered !== null) return times;
    await sleep(25);
  }
  throw new Error(`the page did not set the mark ${mark}`);
}

// The gateway is up once its /servers answers.
async function gatewayUp() {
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

async function run(program, { args, bridge, mark }) {
  const stamp = join(scratch, "stamp");
  rmSync(stamp, { force: true });
  const app = await startSession({
    binary: wrapper,
    args,
    bridge,
    env: { BENCH_EXEC_STAMP: stamp, BENCH_EXEC_PROGRAM: program },
  });
  try {
    const exec = Number(readFileSync(stamp, "utf8")) * 1000;
    const page = await pageTimes(app, mark);
    const pid = descendants(app.driverPid).find((p) => stat(p).ppid === app.driverPid);
    if (mark) await gatewayUp();
    const memory = await idleMemory(pid);
    return {
      loaded: page.origin + page.loaded - exec,
      rendered: page.rendered === null ? null : page.origin + page.rendered - exec,
      ...memory,
    };
  } finally {
    await app.stop();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (v) => `${v.toFixed(0)} ms`;
const mib = (v) => `${v.toFixed(1)} MiB`;
const verdict = (met) => (met ? "met" : "NOT met");

const ours = [];
const bare = [];
const floor = await runtimeFloor();
try {
  for (let i = 0; i < pairs; i++) {
    ours.push(await run(join(buildDir, "ambrin"), { args: ["--automation"], bridge: true, mark: "ambrin:first-server-page" }));
    bare.push(await run(join(buildDir, "bare_webview"), { args: ["--automation"], bridge: false }));
    const [a, b] = [ours[i], bare[i]];
    console.log(
      `  pair ${i + 1}: DOMContentLoaded ${ms(a.loaded)} / ${ms(b.loaded)} = ${(a.loaded / b.loaded).toFixed(2)}x,` +
        ` server page ${ms(a.rendered)}, shell USS ${mib(a.shell.uss)} / ${mib(b.shell.uss)} = ${(a.shell.uss / b.shell.uss).toFixed(2)}x,` +
        ` gateway USS ${mib(a.gateway.uss)}`,
    );
  }
} finally {
  rmSync(scratch, { recursive: true, force: true });
}

const loadedRatio = median(ours.map((a, i) => a.loaded / bare[i].loaded));
const ussRatio = median(ours.map((a, i) => a.shell.uss / bare[i].shell.uss));
const pssRatio = median(ours.map((a, i) => a.shell.pss / bare[i].shell.pss));
const gatewayUss = median(ours.map((a) => a.gateway.uss));
console.log(`medians of ${pairs} alternating pairs (ambrin / bare web view):`);
console.log(
  `  exec -> DOMContentLoaded: ${ms(median(ours.map((a) => a.loaded)))} / ${ms(median(bare.map((b) => b.loaded)))},` +
    ` ratio ${loadedRatio.toFixed(2)}x (goal <= ${goals.loaded}x: ${verdict(loadedRatio <= goals.loaded)})`,
);
console.log(`  exec -> first server page with its data: ${ms(median(ours.map((a) => a.rendered)))} (ambrin only)`);
console.log(
  `  shell USS at idle (program + WebKit processes): ${mib(median(ours.map((a) => a.shell.uss)))} / ${mib(median(bare.map((b) => b.shell.uss)))},` +
    ` ratio ${ussRatio.toFixed(2)}x (goal <= ${goals.shellUss}x: ${verdict(ussRatio <= goals.shellUss)})`,
);
console.log(
  `  shell PSS at idle: ${mib(median(ours.map((a) => a.shell.pss)))} / ${mib(median(bare.map((b) => b.shell.pss)))}, ratio ${pssRatio.toFixed(2)}x`,
);
console.log(
  `  gateway USS with no servers: ${mib(gatewayUss)}, PSS ${mib(median(ours.map((a) => a.gateway.pss)))}` +
    ` (goal USS <= ${goals.gatewayUss} MiB: ${verdict(gatewayUss <= goals.gatewayUss)})`,
);
const gatewayNode = ours.at(-1).gateway.processes.find((p) => p.comm === "node");
if (gatewayNode) {
  console.log(
    `    of it the Node.js executable's own pages: ${mib(gatewayNode.executable.private)}` +
      ` (and ${mib(gatewayNode.executable.shared)} shared with other processes, which USS leaves out)`,
  );
}
console.log(
  `    an idle process of the same Node.js runtime alone: USS ${mib(floor.uss)}, of it ${mib(floor.executable.private)} its executable's pages`,
);
for (const [name, last] of [["ambrin", ours.at(-1)], ["bare web view", bare.at(-1)]]) {
  console.log(`  processes of the last ${name} run:`);
  for (const p of [...last.shell.processes, ...last.gateway.processes]) {
    console.log(`    ${p.comm.padEnd(22)} USS ${p.uss.toFixed(1).padStart(7)} MiB  PSS ${p.pss.toFixed(1).padStart(7)} MiB`);
  }
}
