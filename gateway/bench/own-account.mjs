// The cost of the gateway's own-account check of each new connection, which reads the kernel's
// socket table: the time of GET /servers over a new connection, one connection after another and
// a flood of them at once, with no other loopback sockets on the machine and with 20,000 of them.
// Prints the figures and their ratio; nothing is asserted.
// usage: node bench/own-account.mjs [Node.js to run the gateway with, by default this one]
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { freePort } from "./free-port.mjs";

const OTHER_SOCKETS = 20_000;
const SEQUENTIAL = 200;
const FLOOD = 200;
const REQUEST_LIMIT_MS = 10_000;
const runtime = process.argv[2] ?? process.execPath;
const gatewayEntry = new URL("../dist/index.js", import.meta.url).pathname;
const work = mkdtempSync(join(tmpdir(), "gateway-own-account-"));

const percentile = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];

// One GET /servers over a connection of its own: milliseconds, or undefined when refused or late.
function ask(port, host = "127.0.0.1") {
  const started = performance.now();
  return new Promise((resolve) => {
    const req = request({ host, port, path: "/servers", agent: false, setHost: false, headers: { Host: `127.0.0.1:${port}` } }, (res) => {
      res.resume().on("end", () => resolve(res.statusCode === 200 ? performance.now() - started : undefined));
    });
    req.setTimeout(REQUEST_LIMIT_MS, () => req.destroy());
    req.on("error", () => resolve(undefined));
    req.end();
  });
}

async function measure(port, host) {
  const sequential = [];
  for (let i = 0; i < SEQUENTIAL; i++) sequential.push(await ask(port, host));
  const flood = await Promise.all(Array.from({ length: FLOOD }, () => ask(port, host)));
  const served = (xs) => xs.filter((x) => x !== undefined);
  return {
    p50: percentile(served(sequential), 0.5),
    p95: percentile(served(sequential), 0.95),
    floodLongest: Math.max(...served(flood)),
    failed: sequential.length + flood.length - served(sequential).length - served(flood).length,
  };
}

// Idle loopback connections, two sockets each, as any local account can open: the listening end
// in one process and the dialling end in another, since a process may hold only so many files.
const LISTENER = `
  const server = require("node:net").createServer((s) => s.on("error", () => {}));
  server.listen(0, "127.0.0.1", () => console.log(server.address().port));`;
const DIALER = `
  const { connect } = require("node:net");
  (async () => {
    for (let i = 0; i < ${OTHER_SOCKETS / 2}; i++) {
      const s = connect(Number(process.argv[1]), "127.0.0.1").on("error", () => {});
      if (i % 500 === 499 || i === ${OTHER_SOCKETS / 2 - 1}) await new Promise((r) => s.once("connect", r));
    }
    console.log("ready");
  })();`;

function holder(script, ...args) {
  const child = spawn(process.execPath, ["-e", script, ...args], { stdio: ["ignore", "pipe", "inherit"] });
  const line = new Promise((resolve) => child.stdout.setEncoding("utf8").once("data", (d) => resolve(d.trim())));
  return { child, line };
}

async function openOthers() {
  const listener = holder(LISTENER);
  const dialer = holder(DIALER, await listener.line);
  await dialer.line;
  return () => {
    dialer.child.kill();
    listener.child.kill();
  };
}

const config = join(work, "config.json");
writeFileSync(config, JSON.stringify({ servers: [] }));
const port = await freePort();
const env = { ...process.env };
delete env.MANAGED_BY;
delete env.PID_PATH;
const gateway = spawn(runtime, [gatewayEntry, config, "--sse", "--port", String(port)], { env, stdio: "ignore" });
const exited = new Promise((resolve) => gateway.once("exit", resolve));
let closeOthers = () => {};
try {
  for (let i = 0; (await ask(port)) === undefined; i++) {
    if (i > 100) throw new Error("the gateway did not answer");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const rows = () => readFileSync("/proc/net/tcp", "latin1").split("\n").length - 2;
  const before = rows();
  const none = await measure(port);
  closeOthers = await openOthers();
  const after = rows();
  const many = await measure(port);
  const mapped = await measure(port, "::ffff:127.0.0.1");
  const ms = (x) => `${x.toFixed(2).padStart(8)} ms`;
  console.log(`own-account check: GET /servers over a new connection, ${SEQUENTIAL} one after another (p50, p95) and ${FLOOD} at once (longest)`);
  for (const [name, r] of [
    [`no other (${before} rows)`, none],
    [`${OTHER_SOCKETS} others (${after} rows)`, many],
    [`${OTHER_SOCKETS} others, IPv4-mapped`, mapped],
  ]) {
    console.log(`  ${name.padEnd(30)} p50 ${ms(r.p50)}  p95 ${ms(r.p95)}  flood ${ms(r.floodLongest)}  failed ${r.failed}`);
  }
  console.log(`  ${OTHER_SOCKETS} other sockets / none: p50 ${(many.p50 / none.p50).toFixed(1)}×, flood ${(many.floodLongest / none.floodLongest).toFixed(1)}×`);
} finally {
  closeOthers();
  gateway.kill("SIGTERM");
  await exited;
  rmSync(work, { recursive: true, force: true });
}
