// Client integration from the page: `connects` and `change_connect` against real
// client folders in the session's own HOME.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";

import { binary, startSession } from "./session.mjs";

const appData = (app) => join(app.folders.XDG_DATA_HOME, "com.ambrin.client");

let app;
let cursorFile;
let claudeFile;
before(async () => {
  app = await startSession();
  // Only Cursor and Claude Desktop are installed; Windsurf is not.
  mkdirSync(join(app.folders.HOME, ".cursor"));
  mkdirSync(join(app.folders.XDG_CONFIG_HOME, "Claude"));
  cursorFile = join(app.folders.HOME, ".cursor", "mcp.json");
  claudeFile = join(app.folders.XDG_CONFIG_HOME, "Claude", "claude_desktop_config.json");
});
after(async () => {
  await app?.stop();
});

async function connects() {
  const answer = await app.invoke("connects");
  assert.equal(answer.ok, true, JSON.stringify(answer.error));
  return typeof answer.value === "string" ? JSON.parse(answer.value) : answer.value;
}

const record = (id, name, enabled, available, transport_type) => ({ id, name, enabled, available, transport_type });

test("connects answers the three clients, available where their folder exists", async () => {
  assert.deepEqual(await connects(), [
    record("claude", "Claude Desktop", false, true, "Stdio"),
    record("windsurf", "Windsurf", false, false, "Stdio"),
    record("cursor", "Cursor", false, true, "Sse"),
  ]);
  // The page receives every record with its members in field order.
  const text = await app.evalAsync("return JSON.stringify(await window.__AMBRIN_IPC__.invoke('connects'))");
  assert.equal(
    text.value,
    '[{"id":"claude","name":"Claude Desktop","enabled":false,"available":true,"transport_type":"Stdio"},' +
      '{"id":"windsurf","name":"Windsurf","enabled":false,"available":false,"transport_type":"Stdio"},' +
      '{"id":"cursor","name":"Cursor","enabled":false,"available":true,"transport_type":"Sse"}]',
  );
});

test("connecting Cursor writes its seven-line file; disconnecting removes the entry", async () => {
  assert.deepEqual(await app.invoke("change_connect", { clientId: "cursor", enabled: true }), { ok: true, value: null });
  assert.equal(
    readFileSync(cursorFile, "utf8"),
    '{\n  "mcpServers": {\n    "ambrin": {\n      "url": "http://localhost:1598/sse"\n    }\n  }\n}',
  );
  assert.equal((await connects())[2].enabled, true);

  assert.deepEqual(await app.invoke("change_connect", { clientId: "cursor", enabled: false }), { ok: true, value: null });
  assert.equal(readFileSync(cursorFile, "utf8"), '{\n  "mcpServers": {}\n}');
  assert.equal((await connects())[2].enabled, false);
});

test("connecting Claude Desktop runs the installed gateway on the delivered node", async () => {
  assert.deepEqual(await app.invoke("change_connect", { clientId: "claude", enabled: true }), { ok: true, value: null });
  const entry = JSON.parse(readFileSync(claudeFile, "utf8")).mcpServers.ambrin;
  assert.deepEqual(Object.keys(entry), ["args", "command"]);

  const nodeRoot = join(dirname(binary), "resources", "node") + "/";
  assert.ok(entry.command.startsWith(nodeRoot) && entry.command.endsWith("/bin/node"), entry.command);
  assert.ok(existsSync(entry.command), entry.command);
  assert.deepEqual(entry.args, [
    join(appData(app), "mcp-proxy", "runtime", "node_modules", "@ambrin", "gateway", "dist", "index.js"),
    join(appData(app), "mcp-proxy", "config.json"),
  ]);
  assert.ok(existsSync(entry.args[0]), `${entry.args[0]} is not installed`);
  assert.equal((await connects())[0].enabled, true);

  assert.deepEqual(await app.invoke("change_connect", { clientId: "claude", enabled: false }), { ok: true, value: null });
  assert.deepEqual(JSON.parse(readFileSync(claudeFile, "utf8")), { mcpServers: {} });
  assert.equal((await connects())[0].enabled, false);
});

test("an unknown client is not found", async () => {
  assert.deepEqual(await app.invoke("change_connect", { clientId: "x", enabled: true }), {
    ok: false,
    error: "Client x not found",
  });
});
