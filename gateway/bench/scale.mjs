// The gateway at scale, with stand-in stdio servers (a shell script each, so that a thousand fit
// in memory): the longest wait for GET /servers while all of them start, with one MCP session open
// that lists the tools on every notice of a change, and the time from the gateway's start to all
// of them "running", for 100 and for 1000 servers; and the gateway's own memory with no servers.
// Prints each figure next to its goal; nothing is asserted.
// usage: node bench/scale.mjs [Node.js to run the gateway with, by default this one]
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { freePort } from "./free-port.mjs";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { SSEClientTransport } from "@modelcontextprotocol/sdk/client/sse.js";
import { ToolListChangedNotificationSchema } from "@modelcontextprotocol/sdk/types.js";

const SIZES = [100, 1000];
const RUNS = 3;
const MEMORY_RUNS = 5;
const START_LIMIT_MS = 120_000;
const runtime = process.argv[2] ?? process.execPath;
const gatewayEntry = new URL("../dist/index.js", import.meta.url).pathname;
const standIn = new URL("../test/fixtures/stand-in-server.sh", import.meta.url).pathname;
const work = mkdtempSync(join(tmpdir(), "gateway-scale-"));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

function writeConfig(count) {
  const servers = Array.from({ length: count }, (_, i) => ({ id: `s${i}`, command: "/bin/sh", args: [standIn, `s${i}`] }));
  const path = join(work, `config-${count}.json`);
  writeFileSync(path, JSON.stringify({ servers }));
  return path;
}

// The gateway's environment without the program's mark, which the program's sweep looks for.
function gatewayEnv() {
  const env = { ...process.env };
  delete env.MANAGED_BY;
  delete env.PID_PATH;
  return env;
}

async function startGateway(node, config) {
  const port = await freePort();
  const started = performance.now();
  const proc = spawn(node, [gatewayEntry, config, "--sse", "--port", String(port)], { env: gatewayEnv(), stdio: "ignore" });
  const exited = new Promise((resolve) => proc.once("exit", resolve));
  return {
    proc,
    started,
    base: `http://127.0.0.1:${port}`,
    async stop() {
      proc.kill("SIGTERM");
      const timer = setTimeout(() => proc.kill("SIGKILL"), 20_000);
      await exited;
      clearTimeout(timer);
    },
  };
}

// A session as clients hold one: it lists the tools on every notice that they changed.
async function openSession(base) {
  const client = new Client({ name: "bench", version: "1.0.0" });
  const session = { client, notices: 0, answered: 0 };
  client.setNotificationHandler(ToolListChangedNotificationSchema, () => {
    session.notices++;
    const answered = () => session.answered++;
    client.listTools().then(answered, answered);
  });
  await client.connect(new SSEClientTransport(new URL(`${base}/sse`)));
  return session;
}

// Asks for /servers one request after another from the gateway's start until every server is
// "running" and the session has had its lists: the longest answer time once the gateway answers,
// and when all servers were running.
async function watchStart(gateway, count, { withSession }) {
  let longest = 0;
  let answers = 0;
  let allRunning;
  let session;
  for (;;) {
    if (performance.now() - gateway.started > START_LIMIT_MS) throw new Error(`${count} servers not running after ${START_LIMIT_MS} ms`);
    const asked = performance.now();
    const list = await fetch(`${gateway.base}/servers`).then((r) => r.json(), () => undefined);
    const now = performance.now();
    if (!list) {
      if (answers > 0) throw new Error("the gateway stopped answering");
      await sleep(5);
      continue;
    }
    if (answers++ === 0 && withSession) {
      openSession(gateway.base).then((s) => (session = s), (e) => console.error(`bench: no session: ${e.message}`));
    }
    longest = Math.max(longest, now - asked);
    if (list.some((s) => s.status === "error")) throw new Error("a stand-in server failed");
    if (allRunning === undefined && list.every((s) => s.status === "running")) allRunning = now - gateway.started;
    const sessionDone = !withSession || (session && session.answered === session.notices);
    if (allRunning !== undefined && sessionDone) {
      await session?.client.close();
      return { longest, allRunning, answers, notices: session?.notices ?? 0 };
    }
  }
}

function memory(pid) {
  const fields = Object.fromEntries(
    readFileSync(`/proc/${pid}/smaps_rollup`, "utf8")
      .split("\n")
      .map((l) => /^(\w+):\s+(\d+) kB/.exec(l))
      .filter(Boolean)
      .map((m) => [m[1], Number(m[2]) / 1024]),
  );
  return { uss: fields.Private_Clean + fields.Private_Dirty, pss: fields.Pss, rss: fields.Rss };
}

async function scale() {
  const results = new Map(SIZES.map((n) => [n, []]));
  const configs = new Map(SIZES.map((n) => [n, writeConfig(n)]));
  for (let run = 0; run < RUNS; run++) {
    for (const n of SIZES) {
      const gateway = await startGateway(runtime, configs.get(n));
      try {
        const r = await watchStart(gateway, n, { withSession: true });
        r.rss = memory(gateway.proc.pid).rss;
        results.get(n).push(r);
      } finally {
        await gateway.stop();
      }
    }
  }
  return results;
}

// The executable's pages count in the gateway's USS only while no other process maps the same
// file. The delivered runtime is run as it is, as the program runs it. When it is this script's
// own Node.js, the gateway gets a copy; a file just written is mapped in smaller pieces than one
// read from disk, so that figure reads low.
const ownRuntime = realpathSync(runtime) === realpathSync(process.execPath);

async function idleMemory() {
  let node = runtime;
  if (ownRuntime) {
    node = join(work, "node");
    copyFileSync(runtime, node);
  }
  const config = writeConfig(0);
  const samples = [];
  for (let run = 0; run < MEMORY_RUNS; run++) {
    const gateway = await startGateway(node, config);
    try {
      await watchStart(gateway, 0, { withSession: false });
      // Let start-up work finish (compilation, the first collections) before the sample.
      await sleep(1000);
      samples.push(memory(gateway.proc.pid));
    } finally {
      await gateway.stop();
    }
  }
  return { uss: median(samples.map((s) => s.uss)), pss: median(samples.map((s) => s.pss)), rss: median(samples.map((s) => s.rss)) };
}

try {
  const mib = (x) => `${x.toFixed(1)} MiB`;
  const version = execFileSync(runtime, ["--version"], { encoding: "utf8" }).trim();
  console.log(`gateway at scale, run by Node.js ${version} (${runtime})`);
  const idle = await idleMemory();
  console.log(
    `gateway memory with no servers, median of ${MEMORY_RUNS} starts` +
      (ownRuntime ? " on a fresh copy of this script's own runtime (reads low):" : " on that runtime:"),
  );
  console.log(`  USS ${mib(idle.uss)} (goal <= 50 MiB), PSS ${mib(idle.pss)}, RSS ${mib(idle.rss)}`);

  const results = await scale();
  const ms = (x) => `${x.toFixed(0)} ms`;
  console.log(`gateway start with stand-in stdio servers and a session that lists on every notice, medians of ${RUNS} starts:`);
  for (const n of SIZES) {
    const rs = results.get(n);
    const worst = Math.max(...rs.map((r) => r.longest));
    console.log(
      `  ${String(n).padStart(4)} servers: start to all running ${ms(median(rs.map((r) => r.allRunning)))}, ` +
        `longest /servers answer ${ms(median(rs.map((r) => r.longest)))} (worst ${ms(worst)}; goal <= 100 ms), ` +
        `${median(rs.map((r) => r.answers))} answers, ${median(rs.map((r) => r.notices))} notices to the session, ` +
        `gateway RSS ${mib(median(rs.map((r) => r.rss)))}`,
    );
  }
  const [small, large] = SIZES.map((n) => median(results.get(n).map((r) => r.allRunning)));
  const linear = SIZES[1] / SIZES[0];
  console.log(`  growth ${SIZES[1]}/${SIZES[0]} of start to all running: ${(large / small).toFixed(2)}× (goal <= ${linear}×, linear)`);
} finally {
  rmSync(work, { recursive: true, force: true });
}
