// The desktop shell: pages from the asset table, the command layer's texts,
// the settings window.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { startSession } from "./session.mjs";

let app;
before(async () => {
  app = await startSession();
});
after(async () => {
  await app?.stop();
});

const page = (path) =>
  app.evalAsync(
    `const r = await fetch(arguments[0]);
     return { status: r.status, type: r.headers.get("content-type"), text: await r.text() };`,
    [path],
  );

// How often the shell has refused a navigation to `target`, by its log.
function refusals(target) {
  const file = join(app.folders.XDG_DATA_HOME, "com.ambrin.client", "logs", "Ambrin.log");
  const log = existsSync(file) ? readFileSync(file, "utf8") : "";
  return log.split("\n").filter((line) => line.endsWith(`Refused navigation to ${target}`)).length;
}

async function refused(target, seen) {
  for (let i = 0; i < 300 && refusals(target) === seen; i++) await new Promise((r) => setTimeout(r, 10));
  assert.equal(refusals(target), seen + 1, `no refusal of ${target} in the log`);
}

describe("pages from the asset table", () => {
  test("the main window shows the entry page at the origin's root", async () => {
    // The front end's router may move on from "/" to its first page.
    assert.match(await app.get("/url"), /^ambrin:\/\/localhost\//);
    assert.equal(await app.get("/title"), "Ambrin");
    assert.equal(await app.post("/execute/sync", { script: "return window.__AMBRIN_IPC__.windowLabel", args: [] }), "main");
  });

  test("'/', '/index.html' and unknown paths give the entry page", async () => {
    const root = await page("/");
    assert.equal(root.ok, true);
    assert.equal(root.value.status, 200);
    assert.match(root.value.type, /^text\/html/);
    for (const path of ["/index.html", "/settings/general", "/no/such/file.js", "/INDEX.HTML"]) {
      const other = await page(path);
      assert.equal(other.value.text, root.value.text, path);
      assert.match(other.value.type, /^text\/html/, path);
    }
  });

  test("/logo.svg is image/svg+xml", async () => {
    const logo = await page("/logo.svg");
    assert.equal(logo.value.status, 200);
    assert.match(logo.value.type, /^image\/svg\+xml/);
    assert.match(logo.value.text, /<svg/);
  });
});

describe("command layer", () => {
  test("a name outside the command list is not found", async () => {
    for (const name of ["foo", "Stop", "stop ", ""]) {
      assert.deepEqual(await app.invoke(name, {}), {
        ok: false,
        error: `Command ${name} not found`,
      });
    }
  });

  test("argument errors name the key and the command", async () => {
    assert.deepEqual(await app.invoke("uninstall", { id: 5 }), {
      ok: false,
      error: "invalid args `id` for command `uninstall`: invalid type: integer `5`, expected a string",
    });
    assert.deepEqual(await app.invoke("change_connect", { enabled: true }), {
      ok: false,
      error:
        "invalid args `clientId` for command `change_connect`: command change_connect missing required key clientId",
    });
    assert.deepEqual(
      await app.invoke("install", {
        metadata: { id: "m", name: "M", type: "npm", description: "", package: "m", url: "" },
        channel: "abc",
      }),
      { ok: false, error: "invalid channel value `abc`, expected a string in the `__CHANNEL__:ID` format" },
    );
    assert.deepEqual(await app.invoke("change_connect", { clientId: "cursor", enabled: "true" }), {
      ok: false,
      error:
        'invalid args `enabled` for command `change_connect`: invalid type: string "true", expected a boolean',
    });
  });

  test("facility operations are refused without a grant", async () => {
    assert.deepEqual(await app.invoke("plugin:window|close", {}), {
      ok: false,
      error: "Command plugin:window|close not allowed by ACL",
    });
  });
});

describe("main window", () => {
  test("fitted to the 1280 x 800 screen and centred on it", async () => {
    // 800 < 900 + 200: height 800 - 240 = 560, width min(1280, 560 / 4 * 6 + 100) = 940.
    assert.deepEqual(await app.get("/window/rect"), { x: 170, y: 120, width: 940, height: 560 });
  });
});

describe("hardening", () => {
  test("the page never leaves the local origin", async () => {
    const handles = (await app.get("/window/handles")).length;
    const start = await app.get("/url");
    for (const target of ["https://example.com/", "data:text/plain,elsewhere", "ambrin://other/"]) {
      const seen = refusals(target);
      await app.post("/execute/sync", { script: "location.href = arguments[0]; return 0", args: [target] });
      await refused(target, seen);
      assert.equal(await app.get("/url"), start, target);
    }
    // Settled at once: no window is made for the page.
    assert.equal(
      await app.post("/execute/sync", { script: "return window.open('https://example.com/') === null", args: [] }),
      true,
    );
    assert.equal((await app.get("/window/handles")).length, handles);
    assert.equal((await app.invoke("foo")).error, "Command foo not found");
  });

  test("every message is answered: lone surrogates and deep nesting", async () => {
    assert.deepEqual(await app.invoke("foo", { text: "a\ud800b" }), { ok: false, error: "Command foo not found" });
    const deep = await app.evalAsync(`
      let value = 0;
      for (let i = 0; i < 5000; i++) value = [value];
      return await window.__AMBRIN_IPC__.invoke("read_servers", { value }).then(() => "answered", (e) => e);`);
    assert.deepEqual(deep, { ok: true, value: "invalid message: nested deeper than 128 levels" });
  });

  test("no frame loads a page from another origin", async () => {
    const target = "data:text/plain,framed";
    const seen = refusals(target);
    await app.post("/execute/sync", {
      script: `window.__frame = document.createElement("iframe");
        window.__frame.src = arguments[0];
        document.body.appendChild(window.__frame);
        return 0`,
      args: [target],
    });
    await refused(target, seen);
    const where = await app.evalAsync(`
      try {
        return window.__frame.contentWindow.location.href;
      } finally {
        window.__frame.remove();
      }`);
    // A loaded data: page would have an opaque origin and refuse the access.
    assert.deepEqual(where, { ok: true, value: "about:blank" });
  });
});

describe("settings window", () => {
  test("open_settings opens one window labelled settings", async () => {
    assert.equal((await app.get("/window/handles")).length, 1);
    assert.deepEqual(await app.invoke("open_settings"), { ok: true, value: null });
    assert.equal((await app.get("/window/handles")).length, 2);
    assert.deepEqual(await app.invoke("open_settings"), { ok: true, value: null });
    const handles = await app.get("/window/handles");
    assert.equal(handles.length, 2);

    const main = await app.get("/window");
    const settings = handles.find((h) => h !== main);
    await app.post("/window", { handle: settings });
    try {
      for (let i = 0; i < 100 && (await app.get("/url")) !== "ambrin://localhost/settings/general"; i++) {
        await new Promise((r) => setTimeout(r, 20));
      }
      assert.equal(await app.get("/url"), "ambrin://localhost/settings/general");
      // Centred on the monitor under the cursor, the only one here.
      assert.deepEqual(await app.get("/window/rect"), { x: 390, y: 150, width: 500, height: 500 });
      assert.equal(await app.post("/execute/sync", { script: "return window.__AMBRIN_IPC__.windowLabel", args: [] }), "settings");
    } finally {
      await app.post("/window", { handle: main });
    }
  });
});
