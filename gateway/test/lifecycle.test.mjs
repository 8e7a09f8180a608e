import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { describe, test } from "node:test";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { ENTRY, alive, connect, freePort, statusOf, fixtureEntry, runGateway, startSseGateway, tempDir, textOf, waitFor, writeConfig } from "./helpers.mjs";

describe("bad input", () => {
  test("a configuration or command line it cannot use ends it with code 1 and a message", async () => {
    const dir = tempDir();
    const file = (name, text) => {
      const path = join(dir, name);
      writeFileSync(path, text);
      return path;
    };
    const cases = [
      { args: [join(dir, "absent.json"), "--sse"], message: /cannot read configuration .*absent\.json/ },
      { args: [file("text.json", "servers:"), "--sse"], message: /not valid JSON/ },
      { args: [file("list.json", "[]"), "--sse"], message: /"servers" list/ },
      { args: [file("object.json", '{"servers": {}}')], message: /"servers" list/ },
      { args: [], message: /missing configuration file/ },
      { args: [file("ok.json", '{"servers": []}'), "--bogus"], message: /unknown option: --bogus/ },
      { args: [file("ok2.json", '{"servers": []}'), "--port", "70000"], message: /invalid port/ },
    ];
    for (const c of cases) {
      const gw = runGateway(c.args);
      let stdout = "";
      gw.proc.stdout.on("data", (d) => (stdout += d));
      const { code } = await gw.exited;
      assert.equal(code, 1, c.args.join(" "));
      assert.match(gw.stderr(), c.message);
      assert.equal(stdout, "");
    }
  });

  test("a port that is taken ends it with code 1", async () => {
    const blocker = createServer().listen(0, "127.0.0.1");
    await new Promise((r) => blocker.once("listening", r));
    const { port } = blocker.address();
    const gw = runGateway([writeConfig(tempDir(), []), "--sse", "--port", String(port)]);
    assert.equal((await gw.exited).code, 1);
    assert.match(gw.stderr(), new RegExp(`cannot listen on 127\\.0\\.0\\.1:${port}`));
    blocker.close();
  });
});

describe("stdio mode", () => {
  test("serves the aggregate over standard input and output", async () => {
    const config = writeConfig(tempDir(), [fixtureEntry("alpha"), fixtureEntry("beta")]);
    const transport = new StdioClientTransport({ command: process.execPath, args: [ENTRY, config], stderr: "pipe" });
    let stderr = "";
    transport.stderr.on("data", (d) => (stderr += d));
    const client = new Client({ name: "test", version: "1.0.0" });
    await client.connect(transport);
    try {
      // Listing right after start waits for the servers that are still starting.
      const tools = await client.listTools();
      assert.equal(tools._meta.routes.echo, "alpha");
      assert.equal(tools._meta.routes.beta__echo, "beta");
      assert.equal(textOf(await client.callTool({ name: "beta__echo", arguments: { text: "x" } })), "beta:x");
      assert.match(stderr, /\[beta\] running/);
    } finally {
      await client.close();
    }
  });

  test("answers malformed lines with JSON-RPC errors and keeps serving", async () => {
    const gw = runGateway([writeConfig(tempDir(), [])]);
    const lines = createInterface({ input: gw.proc.stdout })[Symbol.asyncIterator]();
    const next = async () => JSON.parse((await lines.next()).value);
    gw.proc.stdin.write("{oops\n");
    assert.deepEqual(await next(), { jsonrpc: "2.0", id: null, error: { code: -32700, message: "Parse error" } });
    gw.proc.stdin.write('{"jsonrpc":"2.0","id":4,"method":{}}\n');
    assert.equal((await next()).error.code, -32600);
    gw.proc.stdin.write(
      `${JSON.stringify({
        jsonrpc: "2.0",
        id: 1,
        method: "initialize",
        params: { protocolVersion: "2025-03-26", capabilities: {}, clientInfo: { name: "t", version: "1" } },
      })}\n`,
    );
    const init = await next();
    assert.equal(init.id, 1);
    assert.equal(init.result.protocolVersion, "2025-03-26");
    gw.proc.stdin.end();
    assert.equal((await gw.exited).code, 0);
  });

  test("closing standard input ends the gateway and its servers", async () => {
    const gw = runGateway([writeConfig(tempDir(), [fixtureEntry("alpha")])]);
    const lines = createInterface({ input: gw.proc.stdout })[Symbol.asyncIterator]();
    const rpc = async (id, method, params) => {
      gw.proc.stdin.write(`${JSON.stringify({ jsonrpc: "2.0", id, method, params })}\n`);
      return JSON.parse((await lines.next()).value);
    };
    await rpc(1, "initialize", { protocolVersion: "2025-03-26", capabilities: {}, clientInfo: { name: "t", version: "1" } });
    const pid = Number(textOf((await rpc(2, "tools/call", { name: "alpha_pid", arguments: {} })).result));
    assert.ok(alive(pid));
    gw.proc.stdin.end();
    assert.equal((await gw.exited).code, 0);
    assert.equal(alive(pid), false);
  });
});

test("a server that dies during a call fails that call, is reported, and the rest go on", async () => {
  const gw = await startSseGateway([fixtureEntry("alpha"), fixtureEntry("beta")]);
  const client = await connect(gw.base);
  try {
    await assert.rejects(client.callTool({ name: "alpha_crash", arguments: {} }), /Connection closed/);
    await waitFor(async () => (await statusOf(gw)).alpha === "error");
    assert.deepEqual(await statusOf(gw), { alpha: "error", beta: "running" });
    // With alpha gone, beta keeps the name that clashed before.
    assert.equal(textOf(await client.callTool({ name: "echo", arguments: { text: "on" } })), "beta:on");
    const tools = await client.listTools();
    assert.ok(!Object.values(tools._meta.routes).includes("alpha"));
  } finally {
    await client.close();
    await gw.stop();
  }
});

test("SIGTERM ends the gateway and the servers it started", async () => {
  const gw = await startSseGateway([fixtureEntry("alpha"), fixtureEntry("beta")]);
  const client = await connect(gw.base);
  const pids = [];
  for (const name of ["alpha_pid", "beta_pid"]) {
    pids.push(Number(textOf(await client.callTool({ name, arguments: {} }))));
  }
  await client.close();
  assert.ok(pids.every(alive));
  const { code } = await gw.stop();
  assert.equal(code, 0);
  await waitFor(() => !pids.some(alive));
});

test("a gateway serving over SSE ends itself and its servers when the program that started it dies", async () => {
  const port = await freePort();
  const config = writeConfig(tempDir(), [fixtureEntry("alpha")]);
  // Stands in for the program: starts the gateway, tells its pid, and is then killed outright.
  const starter = spawn(
    process.execPath,
    [
      "-e",
      `const { spawn } = require("node:child_process");
       const gw = spawn(process.execPath, process.argv.slice(1), { stdio: ["pipe", "inherit", "inherit"] });
       process.stdout.write(gw.pid + "\\n");
       setInterval(() => {}, 1000);`,
      ENTRY,
      config,
      "--sse",
      "--port",
      String(port),
    ],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  const gatewayPid = Number((await once(createInterface({ input: starter.stdout }), "line"))[0]);
  const base = `http://127.0.0.1:${port}`;
  const servers = async () => (await fetch(`${base}/servers`)).json();
  await waitFor(async () => (await statusOf({ servers }).catch(() => undefined))?.alpha === "running");
  const client = await connect(base);
  const serverPid = Number(textOf(await client.callTool({ name: "alpha_pid", arguments: {} })));
  await client.close();
  assert.ok(alive(gatewayPid) && alive(serverPid));

  starter.kill("SIGKILL");
  try {
    await waitFor(() => !alive(gatewayPid) && !alive(serverPid), { timeoutMs: 10_000 });
  } finally {
    // A gateway that outlived its starter must not outlive the suite.
    for (const pid of [gatewayPid, serverPid].filter(alive)) process.kill(pid, "SIGKILL");
    starter.stderr.destroy();
  }
});
