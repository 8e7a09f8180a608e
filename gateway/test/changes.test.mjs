import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { ToolListChangedNotificationSchema } from "@modelcontextprotocol/sdk/types.js";
import { FIXTURE, connect, fixtureEntry, importSource, startSseGateway, tempDir, waitFor } from "./helpers.mjs";

const fixture = (id, ...extra) => ({ kind: "stdio", id, command: process.execPath, args: [FIXTURE, id, ...extra], env: {} });
const noSession = () => ({ signal: new AbortController().signal, sendNotification: async () => undefined });

test("each start, end and list change of a server is announced once, with the merged lists already current", async () => {
  const { Gateway } = await importSource("gateway");
  const betaGo = join(tempDir(), "beta-go");
  const gateway = new Gateway([
    fixture("alpha"),
    { kind: "invalid", id: "broken", reason: "test" },
    fixture("beta", "--wait-for-file", betaGo),
  ]);
  const announced = [];
  gateway.subscribe((kinds) => announced.push({ kinds, routes: { ...gateway.catalog.tools.routes } }));
  const status = (id) => gateway.statuses().find((s) => s.id === id).status;
  try {
    gateway.start();
    assert.equal(status("broken"), "error");
    const settled = gateway.whenSettled(20_000);

    await waitFor(() => status("alpha") === "running");
    assert.equal(announced.length, 1);
    assert.deepEqual(announced[0].kinds, ["tools", "prompts", "resources"]);
    assert.equal(announced[0].routes.echo, "alpha");
    assert.equal(status("beta"), "connecting");

    writeFileSync(betaGo, "");
    await settled;
    assert.equal(status("beta"), "running");
    assert.equal(announced.length, 2);
    assert.deepEqual(announced[1].kinds, ["tools", "prompts", "resources"]);
    assert.equal(announced[1].routes.beta__echo, "beta");

    await gateway.callTool({ name: "beta_grow", arguments: { tool: "fresh" } }, noSession());
    await waitFor(() => announced.length === 3);
    assert.deepEqual(announced[2].kinds, ["tools"]);
    assert.equal(announced[2].routes.fresh, "beta");

    await assert.rejects(gateway.callTool({ name: "alpha_crash", arguments: {} }, noSession()));
    await waitFor(() => status("alpha") === "error");
    assert.equal(announced.length, 4);
    assert.deepEqual(announced[3].kinds, ["tools", "prompts", "resources"]);
    // With alpha gone, beta keeps the name that clashed before.
    assert.equal(announced[3].routes.echo, "beta");
    assert.equal(announced[3].routes.beta__echo, undefined);
    await assert.rejects(gateway.callTool({ name: "alpha_env", arguments: {} }, noSession()), /Unknown tool: alpha_env/);
  } finally {
    await gateway.close();
  }
});

test("a session is told of list changes once until it lists again", async () => {
  const gw = await startSseGateway([fixtureEntry("alpha")]);
  const [quiet, eager] = [await connect(gw.base), await connect(gw.base)];
  try {
    let quietNotices = 0;
    quiet.setNotificationHandler(ToolListChangedNotificationSchema, () => quietNotices++);
    // The eager session lists on every notice: its list showing a tool tells that the change has been announced.
    let eagerTools = [];
    eager.setNotificationHandler(ToolListChangedNotificationSchema, async () => {
      eagerTools = (await eager.listTools()).tools.map((t) => t.name);
    });
    const grow = async (tool) => {
      await eager.callTool({ name: "alpha_grow", arguments: { tool } });
      await waitFor(() => eagerTools.includes(tool));
    };
    await grow("one");
    await grow("two");
    assert.equal(quietNotices, 1);
    assert.ok((await quiet.listTools()).tools.some((t) => t.name === "two"));
    await grow("three");
    await waitFor(() => quietNotices === 2);
  } finally {
    await quiet.close();
    await eager.close();
    await gw.stop();
  }
});
