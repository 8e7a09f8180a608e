import assert from "node:assert/strict";
import { test } from "node:test";
import { connect, startSseGateway, textOf, waitFor } from "./helpers.mjs";

const STAND_IN = new URL("./fixtures/stand-in-server.sh", import.meta.url).pathname;
const COUNT = 200;

test("serves hundreds of servers: all start, and each one's clashing tool is reached under its own name", { timeout: 120_000 }, async () => {
  const ids = Array.from({ length: COUNT }, (_, i) => `s${i}`);
  const gw = await startSseGateway(ids.map((id) => ({ id, command: "/bin/sh", args: [STAND_IN, id] })));
  try {
    await waitFor(async () => (await gw.servers()).every((s) => s.status === "running"), { timeoutMs: 90_000 });
    assert.deepEqual((await gw.servers()).map((s) => s.id), ids);
    const client = await connect(gw.base);
    try {
      const tools = await client.listTools();
      const names = ids.map((id, i) => (i === 0 ? "echo" : `${id}__echo`));
      assert.deepEqual(tools.tools.map((t) => t.name), names);
      assert.deepEqual(tools._meta.routes, Object.fromEntries(names.map((name, i) => [name, ids[i]])));
      for (const [name, id] of [["echo", "s0"], ["s1__echo", "s1"], [`s${COUNT - 1}__echo`, `s${COUNT - 1}`]]) {
        assert.equal(textOf(await client.callTool({ name, arguments: {} })), id);
      }
    } finally {
      await client.close();
    }
  } finally {
    await gw.stop();
  }
});
