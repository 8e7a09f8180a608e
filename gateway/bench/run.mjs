// Latency of sequential tools/call requests through our gateway and its peers, each wrapping
// @modelcontextprotocol/server-everything over stdio, and through that server's own SSE mode.
// Prints p50 and p99 per target and our ratios; nothing is asserted.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { freePort } from "./free-port.mjs";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { SSEClientTransport } from "@modelcontextprotocol/sdk/client/sse.js";

const CALLS = 2000;
const WARMUP = 200;
const ROUNDS = 4;
const bench = new URL(".", import.meta.url).pathname;
const gatewayEntry = new URL("../dist/index.js", import.meta.url).pathname;

function installPeers() {
  const marker = join(bench, "node_modules", ".package-lock.json");
  const lock = join(bench, "package-lock.json");
  if (existsSync(marker) && statSync(marker).mtimeMs >= statSync(lock).mtimeMs) return;
  console.error("bench: installing the benchmark's peers");
  try {
    execFileSync("npm", ["ci", "--no-audit", "--no-fund"], { cwd: bench, stdio: ["ignore", "ignore", "inherit"] });
  } catch {
    // npm has said why on standard error; the caller reports what is not measured.
    process.exit(1);
  }
}

async function connect(url) {
  const until = Date.now() + 30_000;
  for (;;) {
    const client = new Client({ name: "bench", version: "1.0.0" });
    try {
      await client.connect(new SSEClientTransport(new URL(url)));
      return client;
    } catch (e) {
      await client.close().catch(() => undefined);
      if (Date.now() > until) throw e;
      await new Promise((r) => setTimeout(r, 100));
    }
  }
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];

// Starts a target and returns a function that times one call, and one that stops the target.
async function open(target) {
  const port = await freePort();
  const { command, args, env } = target.start(port);
  const proc = spawn(command, args, { env: { ...process.env, ...env }, stdio: ["ignore", "ignore", "ignore"] });
  const client = await connect(`http://127.0.0.1:${port}/sse`);
  const call = () => client.callTool({ name: "echo", arguments: { message: "ping" } });
  const first = await call();
  if (first.isError || !JSON.stringify(first.content).includes("ping")) {
    throw new Error(`${target.name}: unexpected answer ${JSON.stringify(first)}`);
  }
  for (let i = 0; i < WARMUP; i++) await call();
  return {
    async time() {
      const t0 = process.hrtime.bigint();
      await call();
      return Number(process.hrtime.bigint() - t0) / 1e6;
    },
    async stop() {
      await client.close();
      proc.kill();
    },
  };
}

// The targets take turns in rounds, so that a busy moment of the machine falls on all of them.
async function measure(targets) {
  const opened = [];
  try {
    for (const t of targets) opened.push(await open(t));
    const times = targets.map(() => []);
    for (let round = 0; round < ROUNDS; round++) {
      for (const [i, o] of opened.entries()) {
        for (let n = 0; n < CALLS / ROUNDS; n++) times[i].push(await o.time());
      }
    }
    return targets.map((t, i) => {
      const sorted = Float64Array.from(times[i]).sort();
      return { name: t.name, p50: percentile(sorted, 50), p99: percentile(sorted, 99) };
    });
  } finally {
    for (const o of opened) await o.stop().catch(() => undefined);
  }
}

installPeers();
const everything = join(bench, "node_modules", "@modelcontextprotocol", "server-everything", "dist", "index.js");
const stdioServer = [process.execPath, everything, "stdio"];
const config = join(mkdtempSync(join(tmpdir(), "gateway-bench-")), "config.json");
writeFileSync(
  config,
  JSON.stringify({ servers: [{ id: "everything", command: stdioServer[0], package: "everything", args: stdioServer.slice(1) }] }),
);

const targets = [
  { name: "ambrin gateway", start: (port) => ({ command: process.execPath, args: [gatewayEntry, config, "--sse", "--port", String(port)] }) },
  {
    name: "supergateway",
    start: (port) => ({
      command: process.execPath,
      args: [join(bench, "node_modules", "supergateway", "dist", "index.js"), "--stdio", stdioServer.join(" "), "--port", String(port), "--logLevel", "none"],
    }),
  },
  {
    name: "mcp-proxy",
    start: (port) => ({
      command: process.execPath,
      args: [join(bench, "node_modules", "mcp-proxy", "dist", "bin", "mcp-proxy.mjs"), "--port", String(port), "--host", "127.0.0.1", "--server", "sse", "--", ...stdioServer],
    }),
  },
  { name: "server-everything sse", start: (port) => ({ command: process.execPath, args: [everything, "sse"], env: { PORT: String(port) } }) },
];

const results = await measure(targets);

console.log(`tools/call "echo", ${CALLS} sequential requests each (after ${WARMUP} to warm up, in ${ROUNDS} turns), milliseconds`);
for (const r of results) console.log(`  ${r.name.padEnd(24)} p50 ${r.p50.toFixed(3).padStart(7)}   p99 ${r.p99.toFixed(3).padStart(7)}`);
const [ours, ...others] = results;
for (const o of others) {
  console.log(`  ours / ${o.name.padEnd(21)} p50 ${(ours.p50 / o.p50).toFixed(2).padStart(7)}×  p99 ${(ours.p99 / o.p99).toFixed(2).padStart(7)}×`);
}
process.exit(0);
