import assert from "node:assert/strict";
import { request } from "node:http";
import { after, before, describe, test } from "node:test";
import { startSseGateway } from "./helpers.mjs";

// fetch() cannot set Host or Origin freely, so these requests go through node:http.
function raw(port, { method = "GET", path = "/servers", headers = {} }) {
  return new Promise((resolve, reject) => {
    const req = request({ host: "127.0.0.1", port, method, path, headers, setHost: false }, (res) => {
      let body = "";
      res.setEncoding("utf8").on("data", (d) => (body += d));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body }));
    });
    req.on("error", reject);
    req.end();
  });
}

describe("HTTP access", () => {
  let gw;
  before(async () => {
    gw = await startSseGateway([]);
  });
  after(() => gw.stop());

  test("serves native clients and the program's own pages, refuses everything else", async () => {
    const host = (h) => ({ Host: h });
    const cases = [
      { headers: host(`localhost:${gw.port}`), status: 200, cors: undefined },
      { headers: host(`127.0.0.1:${gw.port}`), status: 200, cors: undefined },
      { headers: { ...host(`localhost:${gw.port}`), Origin: "ambrin://localhost" }, status: 200, cors: "ambrin://localhost" },
      { headers: { ...host(`localhost:${gw.port}`), Origin: "http://localhost:1420" }, status: 200, cors: "http://localhost:1420" },
      { headers: { ...host(`localhost:${gw.port}`), Origin: "https://evil.example" }, status: 403 },
      { headers: { ...host(`localhost:${gw.port}`), Origin: "null" }, status: 403 },
      { headers: { ...host(`localhost:${gw.port}`), Origin: `http://localhost:${gw.port}` }, status: 403 },
      { headers: host(`evil.example:${gw.port}`), status: 403 },
      { headers: host("localhost"), status: 403 },
      { headers: host("localhost:1"), status: 403 },
      { headers: {}, status: 403 },
    ];
    for (const c of cases) {
      const res = await raw(gw.port, { headers: c.headers });
      assert.equal(res.status, c.status, JSON.stringify(c.headers));
      if (c.status === 200) {
        assert.deepEqual(JSON.parse(res.body), []);
        assert.equal(res.headers["access-control-allow-origin"], c.cors, JSON.stringify(c.headers));
      } else {
        assert.equal(res.headers["access-control-allow-origin"], undefined);
      }
    }
    // The SSE endpoint is guarded the same way.
    const sse = await raw(gw.port, { path: "/sse", headers: { Host: `localhost:${gw.port}`, Origin: "https://evil.example" } });
    assert.equal(sse.status, 403);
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

  test("listens on the loopback address only", async () => {
    const { networkInterfaces } = await import("node:os");
    const other = Object.values(networkInterfaces())
      .flat()
      .find((a) => a.family === "IPv4" && !a.internal);
    if (!other) return; // no other interface on this machine
    await assert.rejects(fetch(`http://${other.address}:${gw.port}/servers`));
  });
});
