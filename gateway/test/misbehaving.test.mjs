import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, test } from "node:test";
import { onLines } from "./fixtures/lines.mjs";
import { alive, connect, importSource, runGateway, startSseGateway, statusOf, tempDir, textOf, waitFor, writeConfig } from "./helpers.mjs";

const RAW_FIXTURE = new URL("./fixtures/raw-server.mjs", import.meta.url).pathname;
const rawEntry = (id) => ({ id, command: process.execPath, package: id, args: [RAW_FIXTURE] });

// A JSON-RPC client on the gateway's standard input and output.
function stdioClient(proc) {
  const waiting = new Map();
  let next = 0;
  onLines(proc.stdout, (line) => {
    const message = JSON.parse(line);
    waiting.get(message.id)?.(message);
    waiting.delete(message.id);
  });
  const request = (method, params) =>
    new Promise((resolve) => {
      const id = ++next;
      waiting.set(id, resolve);
      proc.stdin.write(`${JSON.stringify({ jsonrpc: "2.0", id, method, params })}\n`);
    });
  return {
    request,
    async initialize() {
      await request("initialize", { protocolVersion: "2025-03-26", capabilities: {}, clientInfo: { name: "t", version: "1" } });
      proc.stdin.write(`${JSON.stringify({ jsonrpc: "2.0", method: "notifications/initialized" })}\n`);
    },
  };
}

function within(ms, promise, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took longer than ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// The most memory the process has held at any one time, in bytes.
function peakMemory(pid) {
  const kib = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1];
  return Number(kib) * 1024;
}

describe("lines", () => {
  test("are cut from chunks however the chunks fall; a line over the limit gives its two ends", async () => {
    const { LineSplitter, EDGE_BYTES } = await importSource("lines");
    const long = (head, tail, bytes, dropped) => ({ head, tail, bytes, dropped });
    const wide = "w".repeat(EDGE_BYTES);
    const cases = [
      { chunks: ["a\nb", "c\n"], lines: ["a", "bc"] },
      { chunks: ["one\r", "\ntwo\r\n\n"], lines: ["one", "two", ""] },
      { chunks: ["x", "y", "z"], lines: ["xyz"], ended: true },
      { chunks: ["abc", "def\nshort\n", "gh"], limit: 4, lines: [long("abcd", "abcdef", 6, 2), long("shor", "short", 5, 1), "gh"], ended: true },
      { chunks: ["abcd\n"], limit: 4, lines: ["abcd"] },
      { chunks: ["no end"], lines: [] },
      // A character split between chunks, and one cut by the limit.
      { chunks: ["\xc3", "\xa9\n\xc3\xa9\xc3\xa9\n"], limit: 3, lines: ["é", long("é\uFFFD", "éé", 4, 1)] },
      // Past the limit only the edges are kept, however long the line and its pieces.
      { chunks: ["<", wide, wide, "mid", wide, ">\nnext\n"], limit: 2 * EDGE_BYTES, lines: [long(`<${wide.slice(1)}`, `${wide.slice(1)}>`, 3 * EDGE_BYTES + 5, 2 * EDGE_BYTES + 5), "next"] },
      { chunks: [`${wide}${wide}end\n`], limit: EDGE_BYTES + 1, lines: [long(wide, `${wide.slice(3)}end`, 2 * EDGE_BYTES + 3, EDGE_BYTES + 3)] },
    ];
    for (const c of cases) {
      const lines = [];
      const splitter = new LineSplitter((line) => lines.push(line), (l) => lines.push(l), c.limit);
      for (const chunk of c.chunks) splitter.push(Buffer.from(chunk, "latin1"));
      if (c.ended) splitter.end();
      assert.deepEqual(lines, c.lines, JSON.stringify(c.chunks).slice(0, 200));
    }
  });

  test("a message too long to read is told by the id and the kind its two ends show", async () => {
    const { describeCut } = await importSource("jsonrpc");
    const cases = [
      { head: '{"jsonrpc":"2.0","id":7,"result":{"content":[{"type":"text","text":"aaa', tail: "aaa", want: { id: 7, answer: true } },
      { head: '{"result":{"content":[{"id":1,"text":"aaa', tail: 'aaa"}]},"jsonrpc":"2.0","id":"gateway-3"}\r', want: { id: "gateway-3", answer: true } },
      { head: '{ "error" : {"code":1,"message":"aaa', tail: 'aaa"}, "id" : -2 }', want: { id: -2, answer: true } },
      { head: '{"method":"sampling/createMessage","params":{"id":9,"x":"aaa', tail: 'aaa"},"jsonrpc":"2.0","id":4}', want: { id: 4, answer: false } },
      // An id inside the result, or in a text, is no message's id.
      { head: '{"result":{"content":[{"text":"aaa', tail: 'aaa","id":5}]}}', want: { answer: true } },
      { head: '{"result":{"text":"aaa', tail: 'aaa \\"id\\":5}"}', want: { answer: true } },
      { head: "aaaa", tail: "aaaa", want: {} },
    ];
    for (const c of cases) assert.deepEqual(describeCut(c.head, c.tail), c.want, c.head);
  });

  test("logged messages are cut at a character's edge and say how long they were", async () => {
    const { clip, MAX_MESSAGE_BYTES: max } = await importSource("log");
    assert.equal(clip("short"), "short");
    assert.equal(clip("x".repeat(max)), "x".repeat(max));
    assert.equal(clip("x".repeat(max + 1)), `${"x".repeat(max)} [cut, ${max + 1} bytes in all]`);
    assert.equal(clip("short", max), `short [cut, ${max + 5} bytes in all]`);
    // Two-byte characters: an odd bound falls inside one, which is left out whole.
    const wide = "é".repeat(max);
    const cut = clip(wide);
    assert.ok(cut.startsWith("é".repeat(Math.floor(max / 2))));
    assert.ok(!cut.includes("\uFFFD"));
    assert.match(cut, new RegExp(`^é+ \\[cut, ${2 * max} bytes in all\\]$`));
    assert.ok(Buffer.byteLength(cut.slice(0, cut.indexOf(" "))) <= max);
  });
});

test("a line of 100 MB each way passes in time and memory that grow with its length", { timeout: 120_000 }, async () => {
  const gw = runGateway([writeConfig(tempDir(), [rawEntry("raw")])]);
  try {
    const client = stdioClient(gw.proc);
    await client.initialize();
    // Listing waits until the server has started.
    const tools = await client.request("tools/list", {});
    assert.ok(tools.result.tools.some((t) => t.name === "mirror"), gw.stderr());
    const size = 100 << 20;
    const answer = await within(
      30_000,
      client.request("tools/call", { name: "mirror", arguments: { text: "x".repeat(size) } }),
      "the answer with 100 MB",
    );
    assert.equal(answer.result.content[0].text.length, size);
    const peak = peakMemory(gw.proc.pid);
    assert.ok(peak < 10 * size, `the gateway held ${Math.round(peak / 2 ** 20)} MiB at its peak`);
  } finally {
    gw.proc.stdin.end();
    await gw.exited;
  }
});

describe("a server that is slow or never answers", () => {
  const LIMIT_MS = 1000;

  test("fails the request after the time limit and tells the server to stop", async () => {
    const gw = await startSseGateway([rawEntry("raw")], { env: { GATEWAY_REQUEST_TIMEOUT_MS: String(LIMIT_MS) } });
    const client = await connect(gw.base);
    try {
      // A tool call takes the gateway's direct way to the server, a prompt the session's.
      // The client's own limit is far longer: the error is the gateway's, which names its limit.
      const options = { timeout: 20 * LIMIT_MS };
      for (const ask of [
        () => client.callTool({ name: "silent", arguments: {} }, undefined, options),
        () => client.getPrompt({ name: "silent" }, options),
      ]) {
        await assert.rejects(ask(), (e) => e.code === -32001 && /Request timed out/.test(e.message) && e.data?.timeout === LIMIT_MS);
      }
      const cancelled = JSON.parse(textOf(await client.callTool({ name: "cancelled", arguments: {} })));
      assert.equal(cancelled.length, 2);
      assert.ok(cancelled.every((c) => c.reason === "Request timed out"), JSON.stringify(cancelled));
    } finally {
      await client.close();
      await gw.stop();
    }
  });

  test("a limit above the longest a timer can wait is taken as that longest wait", async () => {
    const gw = await startSseGateway([rawEntry("raw")], { env: { GATEWAY_REQUEST_TIMEOUT_MS: String(2 ** 31) } });
    const client = await connect(gw.base);
    try {
      assert.equal(textOf(await client.callTool({ name: "slow", arguments: { count: 2, gapMs: 50 } })), "slow after 2");
      assert.ok(!/TimeoutOverflowWarning/.test(gw.stderr()), gw.stderr());
    } finally {
      await client.close();
      await gw.stop();
    }
  });

  test("keeps waiting while the server reports progress", async () => {
    const gw = await startSseGateway([rawEntry("raw")], { env: { GATEWAY_REQUEST_TIMEOUT_MS: String(LIMIT_MS) } });
    const client = await connect(gw.base);
    try {
      const progress = [];
      // Twice the limit in all, a quarter of it between two reports.
      const result = await client.callTool({ name: "slow", arguments: { count: 8, gapMs: LIMIT_MS / 4 } }, undefined, {
        onprogress: (p) => progress.push(p.progress),
      });
      assert.equal(textOf(result), "slow after 8");
      assert.deepEqual(progress, [1, 2, 3, 4, 5, 6, 7, 8]);
    } finally {
      await client.close();
      await gw.stop();
    }
  });
});

test("a server's long output lines are logged cut short, with their length", async () => {
  const gw = await startSseGateway([rawEntry("raw")]);
  const client = await connect(gw.base);
  try {
    const size = 1 << 20;
    assert.equal(textOf(await client.callTool({ name: "noisy", arguments: { bytes: size } })), "noisy");
    const stderrLine = new RegExp(`INFO \\[raw\\] e+ \\[cut, ${size + "[raw] ".length} bytes in all\\]\\n`);
    const stdoutLine = new RegExp(`WARN \\[raw\\] not a JSON-RPC message: o+ \\[cut, ${size + "[raw] not a JSON-RPC message: ".length} bytes in all\\]\\n`);
    await waitFor(() => stderrLine.test(gw.stderr()) && stdoutLine.test(gw.stderr()));
    const longest = Math.max(...gw.stderr().split("\n").map((l) => Buffer.byteLength(l)));
    assert.ok(longest < 4200, `a line of ${longest} bytes`);
  } finally {
    await client.close();
    await gw.stop();
  }
});

test("a line over the length limit is dropped: its request fails, the gateway and the server go on", { timeout: 120_000 }, async () => {
  const { MAX_LINE_BYTES } = await importSource("lines");
  const gw = await startSseGateway([rawEntry("raw"), rawEntry("other")]);
  const client = await connect(gw.base);
  try {
    // An answer with its id at either end, and a line that is no message at all, longer than the
    // longest text the engine can hold.
    for (const { layout, bytes } of [
      { layout: "first", bytes: MAX_LINE_BYTES + 1 },
      { layout: "last", bytes: MAX_LINE_BYTES + 1 },
      { layout: "plain", bytes: 600_000_000 },
    ]) {
      const call = client.callTool({ name: "flood", arguments: { layout, bytes } }, undefined, { timeout: 60_000 });
      if (layout === "plain") assert.equal(textOf(await call), "after the flood");
      else await assert.rejects(call, (e) => e.code === -32603 && new RegExp(`Answer too large: ${bytes} bytes`).test(e.message));
      assert.match(gw.stderr(), new RegExp(`WARN \\[raw\\] dropped a message of ${bytes} bytes`));
      assert.equal(textOf(await client.callTool({ name: "mirror", arguments: { text: `after ${layout}` } })), `after ${layout}`);
    }
    assert.deepEqual(await statusOf(gw), { raw: "running", other: "running" });
    assert.equal(textOf(await client.callTool({ name: "other__mirror", arguments: { text: "other" } })), "other");
  } finally {
    await client.close();
    await gw.stop();
  }
});

test("a client's request over the length limit is answered with an error, and its next one served", { timeout: 120_000 }, async () => {
  const { MAX_LINE_BYTES } = await importSource("lines");
  const gw = runGateway([writeConfig(tempDir(), [rawEntry("raw")])]);
  try {
    const client = stdioClient(gw.proc);
    await client.initialize();
    const huge = await within(
      60_000,
      client.request("tools/call", { name: "mirror", arguments: { text: "x".repeat(MAX_LINE_BYTES) } }),
      "the answer to a request over the limit",
    );
    assert.deepEqual(huge.error, { code: -32600, message: "Message too large" });
    assert.match(gw.stderr(), /WARN dropped a message of \d+ bytes, over the limit of \d+ \(id \d+\)/);
    const after = await client.request("tools/call", { name: "mirror", arguments: { text: "after" } });
    assert.equal(after.result.content[0].text, "after");
  } finally {
    gw.proc.stdin.end();
    await gw.exited;
  }
});

test("a server that exits ends its connection though a process of its own holds its output open", { timeout: 60_000 }, async () => {
  const gw = await startSseGateway([rawEntry("raw")]);
  const client = await connect(gw.base);
  let holder;
  try {
    const pending = client.callTool({ name: "silent", arguments: {} });
    // Its last answer comes without a line end as it exits.
    holder = Number(textOf(await client.callTool({ name: "leave", arguments: {} })));
    assert.ok(alive(holder));
    await assert.rejects(pending, (e) => e.code === -32000 && /Connection closed/.test(e.message));
    await waitFor(async () => (await statusOf(gw)).raw === "error");
    assert.match(gw.stderr(), /\[raw\] exited with code 0|\[raw\] connection closed/);
  } finally {
    if (holder) process.kill(holder, "SIGKILL");
    await client.close();
    await gw.stop();
  }
});
