import assert from "node:assert/strict";
import { createServer, request } from "node:http";
import { test } from "node:test";
import { connect, fixtureEntry, freePort, hasIpv6Loopback, startSseGateway, statusOf, waitFor } from "./helpers.mjs";

// A reverse proxy on a port of its own that passes every request on to the gateway's port under
// the name the gateway serves: another address that reaches the same process. With `strip`, it
// passes on only the capabilities that it knows of the client's handshake, as a forwarder that
// speaks the protocol itself may.
async function proxy(port, { strip = false } = {}) {
  const server = createServer(async (req, res) => {
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    let body = Buffer.concat(chunks);
    if (strip && body.length > 0) {
      const message = JSON.parse(body);
      if (message.method === "initialize") message.params.capabilities = {};
      body = Buffer.from(JSON.stringify(message));
    }
    const headers = { ...req.headers, host: `localhost:${port}`, "content-length": String(body.length) };
    const onward = request({ host: "127.0.0.1", port, method: req.method, path: req.url, headers }, (answer) => {
      res.writeHead(answer.statusCode, answer.headers);
      answer.pipe(res);
    });
    onward.on("error", () => res.destroy());
    res.on("close", () => onward.destroy());
    onward.end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    port: server.address().port,
    close: () => {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

const toolNames = async (client) => (await client.listTools()).tools.map((t) => t.name).sort();

test("an entry that leads back to the gateway itself, under any address, is refused; another gateway is served", { timeout: 60_000 }, async () => {
  const other = await startSseGateway([fixtureEntry("beta")]);
  const port = await freePort();
  const forward = await proxy(port);
  const stripping = await proxy(port, { strip: true });
  const loops = {
    ambrin: `http://localhost:${port}/sse`,
    loop4: `http://127.0.0.1:${port}/sse`,
    ...((await hasIpv6Loopback) ? { loop6: `http://[::1]:${port}/sse` } : {}),
    forwarded: `http://127.0.0.1:${forward.port}/sse`,
    stripped: `http://127.0.0.1:${stripping.port}/sse`,
  };
  const gw = await startSseGateway(
    [fixtureEntry("alpha"), ...Object.entries(loops).map(([id, url]) => ({ id, url })), { id: "other", url: `${other.base}/sse` }],
    { port },
  );
  const client = await connect(gw.base);
  const direct = await connect(other.base);
  try {
    const status = await waitFor(async () => {
      const s = await statusOf(gw);
      return Object.values(s).includes("connecting") ? undefined : s;
    });
    assert.deepEqual(status, { alpha: "running", ...Object.fromEntries(Object.keys(loops).map((id) => [id, "error"])), other: "running" });
    for (const id of Object.keys(loops)) {
      assert.match(gw.stderr(), new RegExp(`ERROR \\[${id}\\] failed to start: .*the address leads back to this gateway itself`), id);
    }
    // Its own server's tools, and those of the other gateway (a fixture with the same tools under
    // another name), the clashing one renamed.
    const beta = await toolNames(direct);
    const expected = (extra) =>
      [...beta.map((n) => n.replace(/^beta_/, "alpha_")), ...beta.map((n) => (n === "echo" ? "other__echo" : n)), ...extra].sort();
    assert.deepEqual(await toolNames(client), expected([]));
    // A list change is taken in once, and leads to nothing more.
    await client.callTool({ name: "alpha_grow", arguments: { tool: "grown" } });
    await waitFor(async () => (await toolNames(client)).includes("grown"));
    assert.deepEqual(await toolNames(client), expected(["grown"]));
  } finally {
    await direct.close();
    await client.close();
    await gw.stop();
    await other.stop();
    await forward.close();
    await stripping.close();
  }
});
