// Start time and memory of the program on its idle main page, next to a bare
// WebKitGTK window (build/bare_webview). Run under Xvfb by scripts/bench.sh.
import { readFileSync, readdirSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { startSession } from "../tests/e2e/session.mjs";

const [buildDir] = process.argv.slice(2);
const runs = 3;
const ticks = Number(execFileSync("getconf", ["CLK_TCK"]).toString());
const bootTime = Number(/^btime (\d+)/m.exec(readFileSync("/proc/stat", "utf8"))[1]);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function stat(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, "utf8");
  const rest = text.slice(text.lastIndexOf(")") + 2).split(" ");
  return { ppid: Number(rest[1]), start: Number(rest[19]), comm: text.slice(text.indexOf("(") + 1, text.lastIndexOf(")")) };
}

function descendants(root) {
  const parent = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      parent.set(Number(name), stat(name).ppid);
    } catch {
      // gone
    }
  }
  const found = [root];
  for (let grew = true; grew; ) {
    grew = false;
    for (const [pid, ppid] of parent) {
      if (found.includes(ppid) && !found.includes(pid)) {
        found.push(pid);
        grew = true;
      }
    }
  }
  return found;
}

function memory(pid) {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  const kb = (key) => Number(new RegExp(`^${key}:\\s+(\\d+)`, "m").exec(text)?.[1] ?? 0);
  return { rss: kb("Rss") / 1024, pss: kb("Pss") / 1024 };
}

async function measure(name, options) {
  const starts = [];
  let processes = [];
  for (let run = 0; run < runs; run++) {
    const app = await startSession(options);
    const program = descendants(app.driverPid).find((pid) => pid !== app.driverPid && stat(pid).ppid === app.driverPid);
    const exec = (bootTime + stat(program).start / ticks) * 1000;
    const page = await app.post("/execute/sync", {
      script: `const n = performance.getEntriesByType("navigation")[0];
        return { origin: performance.timeOrigin, first: n.responseEnd, loaded: n.domContentLoadedEventStart };`,
      args: [],
    });
    starts.push({ first: page.origin + page.first - exec, loaded: page.origin + page.loaded - exec });
    if (run === runs - 1) {
      await sleep(3000);
      processes = descendants(program).map((pid) => ({ comm: stat(pid).comm, ...memory(pid) }));
    }
    await app.stop();
  }
  const median = (key) => starts.map((s) => s[key]).sort((a, b) => a - b)[Math.floor(runs / 2)];
  console.log(`${name}: exec -> first page script ${median("first").toFixed(0)} ms, -> DOMContentLoaded ${median("loaded").toFixed(0)} ms (median of ${runs})`);
  let rss = 0;
  let pss = 0;
  for (const p of processes) {
    console.log(`  ${p.comm.padEnd(22)} RSS ${p.rss.toFixed(1).padStart(7)} MiB  PSS ${p.pss.toFixed(1).padStart(7)} MiB`);
    rss += p.rss;
    pss += p.pss;
  }
  console.log(`  ${"total".padEnd(22)} RSS ${rss.toFixed(1).padStart(7)} MiB  PSS ${pss.toFixed(1).padStart(7)} MiB`);
  return { first: median("first"), loaded: median("loaded"), rss, pss };
}

const ours = await measure("ambrin (idle main page)", { binary: `${buildDir}/ambrin` });
const bare = await measure("bare WebKitGTK window", { binary: `${buildDir}/bare_webview`, bridge: false });
const pct = (a, b) => `${a >= b ? "+" : ""}${(((a - b) / b) * 100).toFixed(0)} %`;
console.log(`ambrin vs bare: first script ${pct(ours.first, bare.first)}, PSS ${pct(ours.pss, bare.pss)}, RSS ${pct(ours.rss, bare.rss)}`);
