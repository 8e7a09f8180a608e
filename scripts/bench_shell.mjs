// Start time and memory of the program on its first server page, in alternating runs of three:
//   the program (it starts its gateway, so it needs port 1598);
//   the same built pages in a bare web view (build/bare_webview --pages) whose stand-in bridge
//     answers at once what the program answered: the shell's overhead;
//   a one-line page in a bare web view: the page's cost.
// Both bare web views run with the engine settings that the program makes for its own web
// processes, read from a running program. Run under Xvfb by scripts/bench.sh.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  builtinCatalogue,
  engineSettingsOf,
  executablePages,
  firstServerPage,
  gatewayUp,
  idleMemory,
  launch,
  median,
  memory,
  mib,
  ms,
  pollPage,
  ratio,
  sleep,
  teachBridge,
  verdict,
} from "./bench_lib.mjs";

const [buildDir] = process.argv.slice(2);
const pairs = 7;
const goals = { shown: 1.1, shellUss: 1.1, page: 1.6, gatewayUss: 50 };
const names = builtinCatalogue.servers.map((s) => s.name);
const program = join(buildDir, "ambrin");
const bareBinary = join(buildDir, "bare_webview");
const scratch = mkdtempSync(join(tmpdir(), "ambrin-bench-shell-"));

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

async function measure(binary, options, { gateway = false, page = true } = {}) {
  const run = await launch(scratch, binary, options);
  try {
    let shown = null;
    let loaded = null;
    if (page) {
      const first = await firstServerPage(run, names);
      if (first.early) console.log("  note: the server page showed before the observer started, without its mark; its time is an upper bound");
      shown = first.shown;
    } else {
      const state = await pollPage(run.app, names, (s) => s.loaded !== null, "no DOMContentLoaded");
      loaded = state.origin + state.loaded - run.exec;
    }
    if (gateway) await gatewayUp();
    return { shown, loaded, ...(await idleMemory(run.pid)) };
  } finally {
    await run.app.stop();
  }
}

// A first run of the program gives its engine settings and window size, and answers the calls
// the stand-in bridge is taught.
async function prepare() {
  const run = await launch(scratch, program);
  try {
    await firstServerPage(run, names);
    const engine = engineSettingsOf(run.pid);
    const rect = await run.app.get("/window/rect");
    const size = `${rect.width}x${rect.height}`;
    const bridge = await teachBridge(scratch, bareBinary, run, { size, env: engine, names });
    return { engine, size, bridge };
  } finally {
    await run.app.stop();
  }
}

const ours = [];
const same = [];
const oneLine = [];
const floor = await runtimeFloor();
try {
  const { engine, size, bridge } = await prepare();
  const settings = Object.entries(engine).map(([name, value]) => `${name}=${value}`);
  console.log(`  engine settings of the program, given to the bare web views too: ${settings.join(" ") || "none"}`);
  console.log(`  window ${size}; the stand-in bridge answers: ${[...new Set(bridge.commands)].join(", ")}`);
  const samePage = ["--automation", "--pages", "--script", bridge.script, "--size", size];
  for (let i = 0; i < pairs; i++) {
    ours.push(await measure(program, {}, { gateway: true }));
    same.push(await measure(bareBinary, { args: samePage, env: engine, bridge: false }));
    oneLine.push(await measure(bareBinary, { args: ["--automation", "--size", size], env: engine, bridge: false }, { page: false }));
    const [a, b, c] = [ours[i], same[i], oneLine[i]];
    console.log(
      `  run ${i + 1}: first server page ${ms(a.shown)} / same page bare ${ms(b.shown)} = ${ratio(a.shown / b.shown)},` +
        ` / one-line page DOMContentLoaded ${ms(c.loaded)} = ${ratio(a.shown / c.loaded)};` +
        ` shell USS ${mib(a.shell.uss)} / ${mib(b.shell.uss)} = ${ratio(a.shell.uss / b.shell.uss)}, gateway USS ${mib(a.gateway.uss)}`,
    );
  }
} finally {
  rmSync(scratch, { recursive: true, force: true });
}

const med = (list, pick) => median(list.map(pick));
const shownRatio = median(ours.map((a, i) => a.shown / same[i].shown));
const ussRatio = median(ours.map((a, i) => a.shell.uss / same[i].shell.uss));
const pssRatio = median(ours.map((a, i) => a.shell.pss / same[i].shell.pss));
const pageRatio = median(ours.map((a, i) => a.shown / oneLine[i].loaded));
const gatewayUss = med(ours, (a) => a.gateway.uss);
console.log(`medians of ${pairs} alternating runs (ambrin / the same pages in a bare web view / a one-line page in a bare web view):`);
console.log(
  `  shell overhead, exec -> first server page with its data: ${ms(med(ours, (a) => a.shown))} / ${ms(med(same, (b) => b.shown))},` +
    ` ratio ${ratio(shownRatio)} ${verdict(shownRatio, goals.shown)}`,
);
console.log(
  `  shell overhead, USS at idle (program + WebKit processes): ${mib(med(ours, (a) => a.shell.uss))} / ${mib(med(same, (b) => b.shell.uss))},` +
    ` ratio ${ratio(ussRatio)} ${verdict(ussRatio, goals.shellUss)}`,
);
console.log(`    PSS at idle: ${mib(med(ours, (a) => a.shell.pss))} / ${mib(med(same, (b) => b.shell.pss))}, ratio ${ratio(pssRatio)}`);
console.log(
  `  page cost, exec -> first server page with its data / exec -> DOMContentLoaded of a one-line page:` +
    ` ${ms(med(ours, (a) => a.shown))} / ${ms(med(oneLine, (c) => c.loaded))}, ratio ${ratio(pageRatio)} ${verdict(pageRatio, goals.page)}`,
);
console.log(
  `  gateway USS with no servers: ${mib(gatewayUss)}, PSS ${mib(med(ours, (a) => a.gateway.pss))}` +
    ` (goal USS <= ${goals.gatewayUss} MiB: ${gatewayUss <= goals.gatewayUss ? "met" : "NOT met"})`,
);
const gatewayNode = ours.at(-1).gateway.processes.find((p) => p.comm === "node");
if (gatewayNode) {
  console.log(
    `    of it the Node.js executable's own pages: ${mib(gatewayNode.executable.private)}` +
      ` (and ${mib(gatewayNode.executable.shared)} shared with other processes, which USS leaves out)`,
  );
}
console.log(`    an idle process of the same Node.js runtime alone: USS ${mib(floor.uss)}, of it ${mib(floor.executable.private)} its executable's pages`);
for (const [name, last] of [
  ["ambrin", ours.at(-1)],
  ["same pages in a bare web view", same.at(-1)],
  ["one-line page in a bare web view", oneLine.at(-1)],
]) {
  console.log(`  processes of the last run of ${name}:`);
  for (const p of [...last.shell.processes, ...last.gateway.processes]) {
    console.log(`    ${p.comm.padEnd(22)} USS ${p.uss.toFixed(1).padStart(7)} MiB  PSS ${p.pss.toFixed(1).padStart(7)} MiB`);
  }
}
