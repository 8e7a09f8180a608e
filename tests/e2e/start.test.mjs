// The first start: the page the main window lands on, and the settings window's first tab.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startSession } from "./session.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let app;
before(async () => {
  app = await startSession();
});
after(async () => {
  await app?.stop();
});

async function waitForUrl(url) {
  let now;
  for (let i = 0; i < 250; i++) {
    now = await app.get("/url");
    if (now === url) return;
    await sleep(20);
  }
  assert.equal(now, url);
}

async function waitForText(text) {
  let body = "";
  for (let i = 0; i < 250; i++) {
    body = await app.post("/execute/sync", { script: "return document.body.innerText", args: [] });
    if (body.includes(text)) return;
    await sleep(20);
  }
  assert.fail(`"${text}" not shown; the page shows: ${body}`);
}

test("the first start lands on the first catalogue server's page", async () => {
  await waitForUrl("ambrin://localhost/servers/d875bb55-aec8-4d66-bb4a-9e51a3c18d68");
});

test("the settings window shows General", async () => {
  const main = await app.get("/window");
  assert.deepEqual(await app.invoke("open_settings"), { ok: true, value: null });
  const settings = (await app.get("/window/handles")).find((h) => h !== main);
  assert.ok(settings, "no settings window");
  await app.post("/window", { handle: settings });
  try {
    await waitForUrl("ambrin://localhost/settings/general");
    await waitForText("General");
  } finally {
    await app.post("/window", { handle: main });
  }
});
