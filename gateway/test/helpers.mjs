// Starts the built gateway and its fixture servers as real processes on 127.0.0.1.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { SSEClientTransport } from "@modelcontextprotocol/sdk/client/sse.js";

export const ENTRY = new URL("../dist/index.js", import.meta.url).pathname;
export const FIXTURE = new URL("./fixtures/server.mjs", import.meta.url).pathname;

export function tempDir() {
  return mkdtempSync(join(tmpdir(), "gateway-test-"));
}

export function fixtureEntry(id, ...extra) {
  return { id, command: process.execPath, package: id, args: [FIXTURE, id, ...extra] };
}

export function writeConfig(dir, servers) {
  const path = join(dir, "config.json");
  writeFileSync(path, JSON.stringify({ servers }, null, 2));
  return path;
}

function listenOn(port, host) {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.once("error", reject);
    srv.listen(port, host, () => resolve(srv));
  });
}

const closeServer = (srv) => new Promise((resolve) => srv.close(resolve));

export const hasIpv6Loopback = listenOn(0, "::1").then(
  async (srv) => {
    await closeServer(srv);
    return true;
  },
  () => false,
);

// The lowest port the system hands out by itself, for listening on port 0 and for the local end
// of outgoing connections.
function ephemeralLow() {
  try {
    return Number(readFileSync("/proc/sys/net/ipv4/ip_local_port_range", "utf8").trim().split(/\s+/)[0]) || 32768;
  } catch {
    return 32768;
  }
}

// A port that is free on 127.0.0.1 and, where the machine has it, on ::1: the gateway takes both.
// It lies below the system's own range, so that between this check and the gateway's listen no
// other process's connection or port-0 server can take it, however busy the machine.
export async function freePort() {
  const high = ephemeralLow();
  const low = Math.max(1024, high - 12000);
  for (;;) {
    const port = low + Math.floor(Math.random() * (high - low));
    const v4 = await listenOn(port, "127.0.0.1").catch(() => undefined);
    if (!v4) continue;
    const v6 = (await hasIpv6Loopback) ? await listenOn(port, "::1").catch(() => undefined) : null;
    await closeServer(v4);
    if (v6 === undefined) continue;
    if (v6) await closeServer(v6);
    return port;
  }
}

// Loads one source module of the gateway for testing its pure functions directly.
export async function importSource(name) {
  const { build } = await import("esbuild");
  const root = new URL("..", import.meta.url).pathname;
  const result = await build({
    absWorkingDir: root,
    entryPoints: [`src/${name}.ts`],
    bundle: true,
    platform: "node",
    format: "esm",
    write: false,
    logLevel: "warning",
  });
  return import(`data:text/javascript;base64,${Buffer.from(result.outputFiles[0].text).toString("base64")}`);
}

// Runs the gateway; `exited` settles with {code, signal} when the process ends.
export function runGateway(args, { env = {}, entry = ENTRY, cwd } = {}) {
  const proc = spawn(process.execPath, [entry, ...args], {
    cwd,
    env: { ...process.env, ...env },
    stdio: ["pipe", "pipe", "pipe"],
  });
  let stderr = "";
  proc.stderr.setEncoding("utf8").on("data", (d) => (stderr += d));
  const exited = new Promise((resolve) => proc.on("exit", (code, signal) => resolve({ code, signal })));
  return { proc, exited, stderr: () => stderr };
}

export async function startSseGateway(servers, { env, port: chosen } = {}) {
  const dir = tempDir();
  const port = chosen ?? (await freePort());
  const config = writeConfig(dir, servers);
  const gw = runGateway([config, "--sse", "--port", String(port)], { env });
  const base = `http://127.0.0.1:${port}`;
  let ended = false;
  gw.exited.then(() => (ended = true));
  try {
    await waitFor(async () => ended || (await fetch(`${base}/servers`).catch(() => undefined))?.ok);
  } catch (e) {
    gw.proc.kill();
    throw new Error(`${e.message}; the gateway wrote: ${gw.stderr()}`);
  }
  if (ended) throw new Error(`the gateway ended before it served: ${gw.stderr()}`);
  return {
    ...gw,
    dir,
    port,
    base,
    servers: async () => (await fetch(`${base}/servers`)).json(),
    async stop() {
      if (gw.proc.exitCode === null) gw.proc.kill("SIGTERM");
      return gw.exited;
    },
  };
}

export async function connect(base) {
  const client = new Client({ name: "test", version: "1.0.0" });
  await client.connect(new SSEClientTransport(new URL(`${base}/sse`)));
  return client;
}

export async function waitFor(check, { timeoutMs = 10_000, stepMs = 50 } = {}) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${check}`);
    await new Promise((r) => setTimeout(r, stepMs));
  }
}

export const statusOf = async (gw) => Object.fromEntries((await gw.servers()).map((s) => [s.id, s.status]));

export const textOf = (result) => result.content?.[0]?.text ?? result.contents?.[0]?.text;

export function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

export function nobodyAccount() {
  try {
    const line = readFileSync("/etc/passwd", "utf8")
      .split("\n")
      .find((l) => l.startsWith("nobody:"));
    const [, , uid, gid] = line.split(":");
    return { uid: Number(uid), gid: Number(gid) };
  } catch {
    return undefined;
  }
}

// Why a client cannot be run as another account here, or undefined when it can.
export async function otherAccountUnavailable() {
  if (process.getuid?.() !== 0) return "running a client as another account needs root";
  if (!nobodyAccount()) return "this machine has no nobody account";
  const ran = await runAsNobody("").then(
    () => undefined,
    (e) => e,
  );
  return ran && `the nobody account cannot run ${process.execPath}: ${ran.message}`;
}

// Runs a Node.js script as the nobody account; settles with its standard output.
export function runAsNobody(script, args = []) {
  const { uid, gid } = nobodyAccount();
  const child = spawn(process.execPath, ["--input-type=module", "-e", script, "--", ...args], {
    uid,
    gid,
    cwd: "/",
    stdio: ["ignore", "pipe", "pipe"],
  });
  let out = "";
  let err = "";
  child.stdout.setEncoding("utf8").on("data", (d) => (out += d));
  child.stderr.setEncoding("utf8").on("data", (d) => (err += d));
  return new Promise((resolve, reject) => {
    child.on("error", reject);
    child.on("exit", (code) => (code === 0 ? resolve(out) : reject(new Error(`exit ${code}: ${err}`))));
  });
}
