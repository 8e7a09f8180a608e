import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { STATUS_CODES, request } from "node:http";
import { connect as tcpConnect, createServer } from "node:net";
import { networkInterfaces } from "node:os";
import { after, before, describe, test } from "node:test";
import {
  connect,
  freePort,
  hasIpv6Loopback,
  nobodyAccount,
  otherAccountUnavailable,
  runAsNobody,
  runGateway,
  startSseGateway,
  tempDir,
  waitFor,
  writeConfig,
} from "./helpers.mjs";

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

// Sends a request as written, for what node:http will not send (several Host headers, a full
// address on the request line); settles with the status line of the answer.
function rawTcp(port, text) {
  return new Promise((resolve, reject) => {
    const socket = tcpConnect(port, "127.0.0.1", () => socket.end(text));
    let answer = "";
    socket.setEncoding("utf8").on("data", (d) => (answer += d));
    socket.on("close", () => resolve(answer.split("\r\n")[0]));
    socket.on("error", reject);
  });
}

// The first event of an SSE stream, which names the session's message address.
function openSessionStream(port) {
  return new Promise((resolve, reject) => {
    const req = request({ host: "127.0.0.1", port, path: "/sse" }, (res) => {
      let text = "";
      res.setEncoding("utf8").on("data", (d) => {
        text += d;
        const match = /event: endpoint\r?\ndata: (\S+)/.exec(text);
        if (match) resolve({ messagePath: match[1], close: () => req.destroy() });
      });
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
      // Only a development run admits the development server's pages.
      { headers: { ...host(`localhost:${gw.port}`), Origin: "http://localhost:1420" }, status: 403 },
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

  test("admits the development server's pages, sessions included, in a development run only", async () => {
    const origin = "http://localhost:1420";
    for (const { env, admitted } of [
      { env: { GATEWAY_DEVELOPMENT: "1" }, admitted: true },
      { env: { GATEWAY_DEVELOPMENT: "0" }, admitted: false },
      { env: {}, admitted: false },
    ]) {
      const run = await startSseGateway([], { env });
      try {
        const headers = { Host: `localhost:${run.port}`, Origin: origin };
        const preflightHeaders = { ...headers, "Access-Control-Request-Method": "POST" };
        const sent = [
          await raw(run.port, { headers }),
          await raw(run.port, { method: "OPTIONS", path: "/messages?sessionId=x", headers: preflightHeaders }),
        ];
        for (const res of sent) {
          assert.equal(res.status < 300, admitted, JSON.stringify(env));
          assert.equal(res.headers["access-control-allow-origin"], admitted ? origin : undefined, JSON.stringify(env));
        }
        // The stream that would list and call the tools.
        const stream = await new Promise((resolve, reject) => {
          const req = request({ host: "127.0.0.1", port: run.port, path: "/sse", headers, setHost: false }, (res) => {
            resolve(res.statusCode);
            req.destroy();
          });
          req.on("error", reject);
          req.end();
        });
        assert.equal(stream, admitted ? 200 : 403, JSON.stringify(env));
      } finally {
        await run.stop();
      }
    }
  });

  test("judges a full address on the request line, and refuses several Host headers", async () => {
    const ours = `localhost:${gw.port}`;
    const head = (target, ...hosts) =>
      `GET ${target} HTTP/1.1\r\n${hosts.map((h) => `Host: ${h}\r\n`).join("")}Connection: close\r\n\r\n`;
    const cases = [
      { text: head("/servers", ours), status: 200 },
      { text: head(`http://${ours}/servers`, ours), status: 200 },
      { text: head(`HTTP://127.0.0.1:${gw.port}/servers`, ours), status: 200 },
      { text: head(`http://[::1]:${gw.port}/servers?x=1`, ours), status: 200 },
      { text: head(`http://elsewhere/servers`, ours), status: 403 },
      { text: head(`http://elsewhere:${gw.port}/servers`, ours), status: 403 },
      { text: head(`http://localhost/servers`, ours), status: 403 },
      { text: head(`http://user@${ours}/servers`, ours), status: 403 },
      { text: head(`https://${ours}/servers`, ours), status: 403 },
      { text: head(`http://elsewhere/sse`, ours), status: 403 },
      { text: head(`http://${ours}/servers`, "elsewhere"), status: 403 },
      // A path that starts like an address stays a path.
      { text: head("//elsewhere/servers", ours), status: 404 },
      { text: head("/servers", ours, "elsewhere"), status: 403 },
      { text: head("/servers", "elsewhere", ours), status: 403 },
      { text: head("/servers", ours, ours), status: 403 },
      { text: `GET /servers HTTP/1.1\r\nHost: ${ours}\r\nhOsT: ${ours}\r\nConnection: close\r\n\r\n`, status: 403 },
      {
        text: `POST http://elsewhere/messages?sessionId=x HTTP/1.1\r\nHost: ${ours}\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}`,
        status: 403,
      },
    ];
    for (const c of cases) {
      assert.equal(await rawTcp(gw.port, c.text), `HTTP/1.1 ${c.status} ${STATUS_CODES[c.status]}`, c.text);
    }
  });

  test("refuses every route to a process of another account, and serves the same request of its own", async (t) => {
    const unavailable = await otherAccountUnavailable();
    if (unavailable) return t.skip(unavailable);
    const stream = await openSessionStream(gw.port);
    // Each route once, over a fresh connection; the answer's status, or how the connection ended.
    const client = `
      import { execFile } from "node:child_process";
import { STATUS_CODES, request } from "node:http";
      const [port, messagePath] = process.argv.slice(-2);
      const ask = (method, path, body) => new Promise((resolve) => {
        const req = request({ host: "127.0.0.1", port, method, path, agent: false }, (res) => {
          resolve(res.statusCode);
          res.destroy();
        });
        req.on("error", (e) => resolve(e.code));
        req.end(body);
      });
      const ping = JSON.stringify({ jsonrpc: "2.0", id: 1, method: "ping" });
      console.log(JSON.stringify([
        await ask("GET", "/servers"),
        await ask("GET", "/sse"),
        await ask("POST", messagePath, ping),
      ]));`;
    try {
      for (const address of addresses) {
        const args = [address, String(gw.port), stream.messagePath];
        const asNobody = JSON.parse(await runAsNobody(client, args));
        for (const outcome of asNobody) assert.match(String(outcome), /^(ECONNRESET|EPIPE)$/, `${address} ${asNobody}`);

        const script = ["--input-type=module", "-e", client, "--", ...args];
        const own = await new Promise((resolve, reject) =>
          execFile(process.execPath, script, (e, stdout) => (e ? reject(e) : resolve(JSON.parse(stdout)))),
        );
        assert.deepEqual(own, [200, 200, 202], address);
      }
      const uid = nobodyAccount().uid;
      await waitFor(() => new RegExp(`refused a connection from 127\\.0\\.0\\.1:\\d+ \\(account ${uid}\\)`).test(gw.stderr()));
    } finally {
      stream.close();
    }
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
