import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { spawn } from "node:child_process";
import { ToolListChangedNotificationSchema } from "@modelcontextprotocol/sdk/types.js";
import { FIXTURE, connect, tempDir, fixtureEntry, freePort, startSseGateway, statusOf, textOf, waitFor } from "./helpers.mjs";

// Nothing that holds the program's own mark: the program, run by other suites at the same time,
// ends every process with an environment entry that contains "MANAGED_BY=Ambrin".
const MARK = `GatewayTest-${process.pid}`;

describe("gateway over SSE with several servers", () => {
  let gw;
  let remote;
  let firstStatus;

  before(async () => {
    const betaGo = join(tempDir(), "beta-go");
    const remotePort = await freePort();
    remote = spawn(process.execPath, [FIXTURE, "remote", "--sse-port", String(remotePort)], { stdio: "ignore" });
    await waitFor(async () => (await fetch(`http://127.0.0.1:${remotePort}/none`).catch(() => undefined))?.status === 404);
    gw = await startSseGateway(
      [
        {
          ...fixtureEntry("alpha", "--local-timezone", "{TIME_ZONE}", "{FIXTURE_VAR}"),
          env: {
            FIXTURE_VAR: "from entry",
            GATEWAY_ADDITIONAL_PATH: "/opt/runtime/bin",
            FIXTURE_HEADERS: '{"Authorization": "Bearer {FIXTURE_TOKEN}"}',
          },
        },
        fixtureEntry("beta", "--wait-for-file", betaGo),
        { id: "missing", command: "/nonexistent/command", package: "missing", args: [] },
        fixtureEntry("quitter", "--exit-after-ms", "1500"),
        { id: "remote", url: `http://127.0.0.1:${remotePort}/sse`, headers: { "X-Fixture-Key": "{FIXTURE_KEY}" } },
        { id: "broken", command: 42, args: [] },
        { command: "no id" },
      ],
      { env: { PID_PATH: "", MANAGED_BY: MARK, TIME_ZONE: "Europe/Vienna", FIXTURE_TOKEN: "t0k", FIXTURE_KEY: "secret" } },
    );
    firstStatus = await statusOf(gw);
    writeFileSync(betaGo, "");
  });

  after(async () => {
    await gw?.stop();
    remote?.kill();
  });

  test("reports each server's state in configuration order", async () => {
    assert.deepEqual(Object.keys(firstStatus), ["alpha", "beta", "missing", "quitter", "remote", "broken", "#7"]);
    assert.equal(firstStatus.beta, "connecting");
    assert.equal(firstStatus.broken, "error");
    assert.equal(firstStatus["#7"], "error");
    // Each server settles on its own time; wait until none is still connecting.
    const connecting = ["alpha", "beta", "missing", "remote"];
    const settled = await waitFor(async () => {
      const status = await statusOf(gw);
      return connecting.some((id) => status[id] === "connecting") ? undefined : status;
    });
    assert.equal(settled.beta, "running");
    assert.equal(settled.alpha, "running");
    assert.equal(settled.remote, "running");
    assert.equal(settled.missing, "error");
    // The quitter ran, then exited on its own.
    await waitFor(async () => (await statusOf(gw)).quitter === "error");
    assert.match(gw.stderr(), /\[quitter\] running/);
  });

  test("lists the union with routes; later servers' clashing names are prefixed", async () => {
    await waitFor(async () => (await statusOf(gw)).quitter === "error");
    const client = await connect(gw.base);
    try {
      const tools = await client.listTools();
      const routes = tools._meta.routes;
      assert.equal(routes.echo, "alpha");
      assert.equal(routes.beta__echo, "beta");
      assert.equal(routes.remote__echo, "remote");
      assert.equal(routes.beta_env, "beta");
      assert.deepEqual(tools.tools.map((t) => t.name).sort(), Object.keys(routes).sort());
      assert.ok(!Object.values(routes).includes("quitter"), "a server that exited offers nothing");

      const resources = await client.listResources();
      assert.equal(resources._meta.routes["fixture://shared"], "alpha");
      assert.equal(resources._meta.routes["beta__fixture://shared"], "beta");
      assert.equal(resources._meta.routes["fixture://remote/info"], "remote");

      const templates = await client.listResourceTemplates();
      assert.ok(templates.resourceTemplates.some((t) => t.uriTemplate === "fixture://beta/items/{item}"));
      const prompts = await client.listPrompts();
      assert.deepEqual(prompts.prompts.map((p) => p.name), ["greet", "beta__greet", "remote__greet"]);
    } finally {
      await client.close();
    }
  });

  test("forwards calls, reads and prompts to the owning server", async () => {
    const client = await connect(gw.base);
    try {
      const call = async (name, args = {}) => textOf(await client.callTool({ name, arguments: args }));
      assert.equal(await call("echo", { text: "hi" }), "alpha:hi");
      assert.equal(await call("beta__echo", { text: "hi" }), "beta:hi");
      assert.equal(await call("remote__echo", { text: "hi" }), "remote:hi");
      // The entry's environment is added over the gateway's own, which the servers inherit.
      assert.equal(await call("alpha_env", { variable: "FIXTURE_VAR" }), "from entry");
      assert.equal(await call("alpha_env", { variable: "MANAGED_BY" }), MARK);
      // The runtime folders go in front of the path, also when the gateway's own path lacks them.
      assert.equal(await call("alpha_env", { variable: "PATH" }), `/opt/runtime/bin:${process.env.PATH}`);
      assert.equal(await call("beta_env", { variable: "PATH" }), process.env.PATH);
      // Placeholders in arguments, environment values and headers are filled from the entry's
      // environment, then the gateway's (the remote server answers only with the filled-in key).
      assert.deepEqual(JSON.parse(await call("alpha_args")), ["--local-timezone", "Europe/Vienna", "from entry"]);
      assert.equal(await call("alpha_env", { variable: "FIXTURE_HEADERS" }), '{"Authorization": "Bearer t0k"}');

      const read = async (uri) => textOf(await client.readResource({ uri }));
      assert.equal(await read("fixture://shared"), "shared of alpha");
      assert.equal(await read("beta__fixture://shared"), "shared of beta");
      assert.equal(await read("fixture://beta/items/7"), "beta item 7");
      assert.equal(await read("fixture://remote/items/x"), "remote item x");

      const prompt = await client.getPrompt({ name: "beta__greet", arguments: { who: "you" } });
      assert.equal(prompt.messages[0].content.text, "beta greets you");
      const completion = await client.complete({
        ref: { type: "ref/prompt", name: "beta__greet" },
        argument: { name: "who", value: "beta-a" },
      });
      assert.deepEqual(completion.completion.values, ["beta-ann"]);

      await assert.rejects(client.callTool({ name: "no_such_tool", arguments: {} }), /Unknown tool: no_such_tool/);
    } finally {
      await client.close();
    }
  });

  test("passes progress on and announces list changes to the sessions", async () => {
    const client = await connect(gw.base);
    try {
      const progress = [];
      const result = await client.callTool({ name: "alpha_count", arguments: { to: 3 } }, undefined, {
        onprogress: (p) => progress.push(p.progress),
      });
      assert.equal(textOf(result), "counted to 3");
      assert.deepEqual(progress, [1, 2, 3]);

      const changed = new Promise((resolve) => client.setNotificationHandler(ToolListChangedNotificationSchema, resolve));
      await client.callTool({ name: "beta_grow", arguments: { tool: "fresh" } });
      await changed;
      const tools = await client.listTools();
      assert.equal(tools._meta.routes.fresh, "beta");
      assert.equal(textOf(await client.callTool({ name: "fresh", arguments: {} })), "beta:fresh");
    } finally {
      await client.close();
    }
  });

  test("passes a cancelled call's cancellation on to its server", async () => {
    const client = await connect(gw.base);
    try {
      const controller = new AbortController();
      const waiting = client.callTool({ name: "alpha_wait", arguments: {} }, undefined, { signal: controller.signal });
      // Cancel once the call has reached the server, however slow the way there.
      await waitFor(async () => textOf(await client.callTool({ name: "alpha_waiting", arguments: {} })) === "1");
      controller.abort("changed my mind");
      await assert.rejects(waiting);
      await waitFor(async () => textOf(await client.callTool({ name: "alpha_cancelled", arguments: {} })) === "1");
    } finally {
      await client.close();
    }
  });

  test("answers malformed messages with JSON-RPC errors and keeps serving", async () => {
    const stream = await fetch(`${gw.base}/sse`);
    const reader = stream.body.getReader();
    const first = new TextDecoder().decode((await reader.read()).value);
    const endpoint = /data: (\S+)/.exec(first)[1];
    const post = (body) =>
      fetch(`${gw.base}${endpoint}`, { method: "POST", headers: { "Content-Type": "application/json" }, body });
    for (const [body, code] of [
      ["{not json", -32700],
      ['{"hello": 1}', -32600],
      ['{"jsonrpc": "2.0", "id": 5, "method": 7}', -32600],
    ]) {
      const res = await post(body);
      assert.equal(res.status, 400, body);
      assert.equal((await res.json()).error.code, code, body);
    }
    const huge = await post(JSON.stringify({ jsonrpc: "2.0", id: 9, method: "ping", params: { pad: "x".repeat(5 << 20) } }));
    assert.equal(huge.status, 413);
    assert.equal((await huge.json()).error.code, -32600);
    await reader.cancel();
    const unknown = await fetch(`${gw.base}/messages?sessionId=nope`, { method: "POST", body: "{}" });
    assert.equal(unknown.status, 404);

    const client = await connect(gw.base);
    assert.equal(textOf(await client.callTool({ name: "echo", arguments: { text: "still" } })), "alpha:still");
    await client.close();
  });
});

test("writes its process id to PID_PATH", async () => {
  const pidPath = join(tempDir(), "sub", "pid");
  const again = await startSseGateway([], { env: { PID_PATH: pidPath } });
  try {
    assert.equal(readFileSync(pidPath, "utf8"), String(again.proc.pid));
  } finally {
    await again.stop();
  }
});
