import assert from "node:assert/strict";
import { request } from "node:http";
import { createServer } from "node:net";
import { networkInterfaces } from "node:os";
import { after, before, describe, test } from "node:test";
import { connect, freePort, hasIpv6Loopback, runGateway, startSseGateway, tempDir, writeConfig } from "./helpers.mjs";

// fetch() cannot set Host or Origin freely, so these requests go through node:http.
function raw(port, { address = "127.0.0.1", method = "GET", path = "/servers", headers = {} }) {
  return new Promise((resolve, reject) => {
    const req = request({ host: address, port, method, path, headers, setHost: false }, (res) => {
      let body = "";
      res.setEncoding("utf8").on("data", (d) => (body += d));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body }));
    });
    req.on("error", reject);
    req.end();
  });
}

const NO_IPV6 = "this machine has no IPv6 loopback address";

describe("HTTP access", () => {
  let gw;
  let addresses;
  before(async () => {
    gw = await startSseGateway([]);
    addresses = (await hasIpv6Loopback) ? ["127.0.0.1", "::1"] : ["127.0.0.1"];
  });
  after(() => gw.stop());

  test("serves native clients and the program's own pages, refuses everything else, over both loopback addresses", async () => {
    const host = (h) => ({ Host: h });
    const cases = [
      { headers: host(`localhost:${gw.port}`), status: 200, cors: undefined },
      { headers: host(`127.0.0.1:${gw.port}`), status: 200, cors: undefined },
      { headers: host(`[::1]:${gw.port}`), status: 200, cors: undefined },
      { headers: host(`LocalHost:${gw.port}`), status: 200, cors: undefined },
      { headers: { ...host(`localhost:${gw.port}`), Origin: "ambrin://localhost" }, status: 200, cors: "ambrin://localhost" },
      { headers: { ...host(`localhost:${gw.port}`), Origin: "http://localhost:1420" }, status: 200, cors: "http://localhost:1420" },
      { headers: { ...host(`localhost:${gw.port}`), Origin: "https://evil.example" }, status: 403 },
      { headers: { ...host(`localhost:${gw.port}`), Origin: "null" }, status: 403 },
      { headers: { ...host(`localhost:${gw.port}`), Origin: `http://localhost:${gw.port}` }, status: 403 },
      { headers: host(`evil.example:${gw.port}`), status: 403 },
      { headers: host("localhost"), status: 403 },
      { headers: host("localhost:1"), status: 403 },
      { headers: host(`::1:${gw.port}`), status: 403 },
      { headers: host(`[::2]:${gw.port}`), status: 403 },
      { headers: host(`[0:0:0:0:0:0:0:1]:${gw.port}`), status: 403 },
      { headers: { ...host(`[::1]:${gw.port}`), Origin: "https://evil.example" }, status: 403 },
      { headers: {}, status: 403 },
    ];
    for (const address of addresses) {
      for (const c of cases) {
        const what = `${address} ${JSON.stringify(c.headers)}`;
        const res = await raw(gw.port, { address, headers: c.headers });
        assert.equal(res.status, c.status, what);
        if (c.status === 200) {
          assert.deepEqual(JSON.parse(res.body), [], what);
          assert.equal(res.headers["access-control-allow-origin"], c.cors, what);
        } else {
          assert.equal(res.headers["access-control-allow-origin"], undefined, what);
        }
      }
      // The SSE endpoint is guarded the same way.
      const sse = await raw(gw.port, { address, path: "/sse", headers: { Host: `localhost:${gw.port}`, Origin: "https://evil.example" } });
      assert.equal(sse.status, 403, address);
    }
  });

  test("serves an MCP session over ::1, as clients that resolve localhost to it first reach it", async (t) => {
    if (!(await hasIpv6Loopback)) return t.skip(NO_IPV6);
    assert.deepEqual(await (await fetch(`http://[::1]:${gw.port}/servers`)).json(), []);
    assert.equal((await fetch(`http://localhost:${gw.port}/servers`)).status, 200);
    const client = await connect(`http://[::1]:${gw.port}`);
    try {
      assert.deepEqual((await client.listTools()).tools, []);
    } finally {
      await client.close();
    }
  });

  test("ends with code 1 when another program holds the port on ::1", { timeout: 30_000 }, async (t) => {
    if (!(await hasIpv6Loopback)) return t.skip(NO_IPV6);
    const port = await freePort();
    const blocker = createServer().listen(port, "::1");
    await new Promise((r) => blocker.once("listening", r));
    const other = runGateway([writeConfig(tempDir(), []), "--sse", "--port", String(port)]);
    try {
      assert.equal((await other.exited).code, 1);
      assert.match(other.stderr(), new RegExp(`cannot listen on \\[::1\\]:${port}`));
    } finally {
      other.proc.kill();
      blocker.close();
    }
  });

  test("answers the preflight of a JSON POST from the program's pages only", async () => {
    const preflight = (origin) =>
      raw(gw.port, {
        method: "OPTIONS",
        path: "/messages?sessionId=x",
        headers: {
          Host: `localhost:${gw.port}`,
          Origin: origin,
          "Access-Control-Request-Method": "POST",
          "Access-Control-Request-Headers": "content-type",
        },
      });
    const ok = await preflight("ambrin://localhost");
    assert.equal(ok.status, 204);
    assert.equal(ok.headers["access-control-allow-origin"], "ambrin://localhost");
    assert.match(ok.headers["access-control-allow-methods"], /POST/);
    assert.match(ok.headers["access-control-allow-headers"], /content-type/i);
    assert.equal((await preflight("https://evil.example")).status, 403);
  });

  test("listens on the loopback addresses only", async (t) => {
    // Link-local addresses need a zone, which fetch cannot take.
    const others = Object.values(networkInterfaces())
      .flat()
      .filter((a) => !a.internal && !a.address.startsWith("fe80:"));
    if (others.length === 0) return t.skip("this machine has no other interface");
    for (const a of others) {
      const host = a.family === "IPv6" ? `[${a.address}]` : a.address;
      await assert.rejects(fetch(`http://${host}:${gw.port}/servers`), a.address);
    }
  });
});
