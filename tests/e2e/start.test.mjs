// The first start: the page the main window lands on, and the settings window's first tab.
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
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

// The processes below `pid`, with their names and environments.
function processesUnder(pid) {
  const all = [];
  for (const name of readdirSync("/proc").filter((entry) => /^\d+$/.test(entry))) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const comm = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      all.push({ pid: Number(name), ppid, comm, env: readFileSync(`/proc/${name}/environ`, "latin1").split("\0") });
    } catch {
      // gone, or not ours
    }
  }
  const found = [];
  const visit = (parent) => {
    for (const child of all.filter((entry) => entry.ppid === parent)) {
      found.push(child);
      visit(child.pid);
    }
  };
  visit(pid);
  return found;
}

test("the web engine paints on the CPU and keeps its other settings as given", async () => {
  const web = processesUnder(app.driverPid).filter((entry) => entry.comm.startsWith("WebKitWebProc"));
  assert.ok(web.length > 0, "no web process");
  const given = Object.entries(process.env)
    .filter(([name]) => name.startsWith("JSC_"))
    .map(([name, value]) => `${name}=${value}`);
  for (const { env } of web) {
    assert.ok(env.includes("WEBKIT_SKIA_ENABLE_CPU_RENDERING=1"));
    assert.deepEqual(
      env.filter((entry) => entry.startsWith("JSC_")),
      given,
    );
  }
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
