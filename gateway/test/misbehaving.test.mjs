import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, test } from "node:test";
import { onLines } from "./fixtures/lines.mjs";
import { connect, importSource, runGateway, startSseGateway, tempDir, textOf, waitFor, writeConfig } from "./helpers.mjs";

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
  test("are cut from chunks however the chunks fall, keeping at most what is asked", async () => {
    const { LineSplitter } = await importSource("lines");
    const cases = [
      { chunks: ["a\nb", "c\n"], keep: undefined, lines: [["a", 0], ["bc", 0]] },
      { chunks: ["one\r", "\ntwo\r\n\n"], keep: undefined, lines: [["one", 0], ["two", 0], ["", 0]] },
      { chunks: ["x", "y", "z"], keep: undefined, lines: [["xyz", 0]], ended: true },
      { chunks: ["abc", "def\nshort\n", "gh"], keep: 4, lines: [["abcd", 2], ["shor", 1], ["gh", 0]], ended: true },
      { chunks: ["abcd\n"], keep: 4, lines: [["abcd", 0]] },
      { chunks: ["no end"], keep: undefined, lines: [] },
      // A character split between chunks, and one cut by the bound.
      { chunks: ["\xc3", "\xa9\n\xc3\xa9\xc3\xa9\n"], keep: 3, lines: [["é", 0], ["é\uFFFD", 1]] },
    ];
    for (const c of cases) {
      const lines = [];
      const splitter = new LineSplitter((line, dropped) => lines.push([line, dropped]), c.keep);
      for (const chunk of c.chunks) splitter.push(Buffer.from(chunk, "latin1"));
      if (c.ended) splitter.end();
      assert.deepEqual(lines, c.lines, JSON.stringify(c.chunks));
    }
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
