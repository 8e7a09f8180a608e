import assert from "node:assert/strict";
import { createServer, request } from "node:http";
import { Transform } from "node:stream";
import { test } from "node:test";
import { connect, fixtureEntry, freePort, hasIpv6Loopback, startSseGateway, statusOf, waitFor } from "./helpers.mjs";

// The messages of an SSE stream, each passed through `edit`.
function editEvents(edit) {
  let cut = "";
  return new Transform({
    transform(chunk, _, done) {
      const lines = (cut + chunk).split("\n");
      cut = lines.pop();
      const out = lines.map((line) => (line.startsWith("data: {") ? `data: ${JSON.stringify(edit(JSON.parse(line.slice(6))))}` : line));
      done(null, out.map((l) => `${l}\n`).join(""));
    },
  });
}

// A reverse proxy on a port of its own that passes every request on to the gateway's port under
// the name the gateway serves: another address that reaches the same process. With `strip`, it
// passes on only the capabilities that it knows of the client's handshake ("client") or of both
// sides' ("both"), as a forwarder that speaks the protocol itself may.
async function proxy(port, { strip } = {}) {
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
      const strippedAnswer = (m) => {
        if (m.result?.capabilities) delete m.result.capabilities.experimental;
        return m;
      };
      (strip === "both" ? answer.setEncoding("utf8").pipe(editEvents(strippedAnswer)) : answer).pipe(res);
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
  const stripping = await proxy(port, { strip: "client" });
  const blind = await proxy(port, { strip: "both" });
  const loops = {
    ambrin: `http://localhost:${port}/sse`,
    loop4: `http://127.0.0.1:${port}/sse`,
    ...((await hasIpv6Loopback) ? { loop6: `http://[::1]:${port}/sse` } : {}),
    forwarded: `http://127.0.0.1:${forward.port}/sse`,
    stripped: `http://127.0.0.1:${stripping.port}/sse`,
    // Past the handshake: told by the gateway's own items in the lists.
    blind: `http://127.0.0.1:${blind.port}/sse`,
  };
  const gw = await startSseGateway(
    [fixtureEntry("alpha"), ...Object.entries(loops).map(([id, url]) => ({ id, url })), { id: "other", url: `${other.base}/sse` }],
    { port },
  );
  const client = await connect(gw.base);
  const direct = await connect(other.base);
  try {
    // The blind entry's lists wait for the servers still starting, itself among them (10 s at most).
    const settled = async () => {
      const s = await statusOf(gw);
      return Object.values(s).includes("connecting") ? undefined : s;
    };
    const status = await waitFor(settled, { timeoutMs: 30_000 });
    assert.deepEqual(status, { alpha: "running", ...Object.fromEntries(Object.keys(loops).map((id) => [id, "error"])), other: "running" });
    // One wording, whichever side or step noticed the loop: the handshake's mark on either side, or
    // the items of the lists as they were read at the start or after a list change.
    const errorLines = (id) =>
      gw
        .stderr()
        .split("\n")
        .filter((line) => line.includes(` ERROR [${id}] `))
        .map((line) => line.slice(line.indexOf(" ERROR ") + 1));
    for (const id of Object.keys(loops)) {
      assert.deepEqual(errorLines(id), [`ERROR [${id}] refused: the address leads back to this gateway itself`], id);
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
    await blind.close();
  }
});
