// The first start: the page the main window lands on, its font, and the settings window's
// first tab.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startSession } from "./session.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// GTK's settings name a monospaced interface font, which the page's text must show in.
const config = mkdtempSync(join(tmpdir(), "ambrin-e2e-gtk-"));
mkdirSync(join(config, "gtk-3.0"));
writeFileSync(join(config, "gtk-3.0", "settings.ini"), "[Settings]\ngtk-font-name=DejaVu Sans Mono 11\n");

let app;
before(async () => {
  app = await startSession({ env: { XDG_CONFIG_HOME: config } });
});
after(async () => {
  await app?.stop();
  rmSync(config, { recursive: true, force: true });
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

// The widths of a line of narrow letters and a line of wide ones, in the page's own font and in
// a proportional one: alike only in a monospaced font.
const measure = `
  if (!document.querySelector("h1")) return null;
  const width = (text, family) => {
    const line = document.createElement("span");
    line.textContent = text;
    line.style.whiteSpace = "nowrap";
    if (family) line.style.fontFamily = family;
    document.body.append(line);
    const measured = line.getBoundingClientRect().width;
    line.remove();
    return measured;
  };
  const narrow = "iiiiiiiiiiiiiiii";
  const wide = "MMMMMMMMMMMMMMMM";
  return {
    page: [width(narrow), width(wide)],
    proportional: [width(narrow, '"DejaVu Sans"'), width(wide, '"DejaVu Sans"')],
  };`;

test("the page's text is in the interface font GTK's settings name", async () => {
  let widths = null;
  for (let i = 0; i < 250 && widths === null; i++) {
    widths = await app.post("/execute/sync", { script: measure, args: [] }).catch(() => null);
    if (widths === null) await sleep(20);
  }
  assert.ok(widths, "the page did not load");
  assert.ok(widths.proportional[1] > widths.proportional[0] * 2, `a proportional font measures ${widths.proportional}`);
  assert.equal(widths.page[0], widths.page[1], "the page's text is not in the monospaced font GTK names");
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
