// The shell's facilities as the pages use them: stores, events, window, app,
// log, link clicks and the permission check.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, test } from "node:test";

import { startSession } from "./session.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const identifier = "com.ambrin.client";

let app;
before(async () => {
  app = await startSession();
});
after(async () => {
  await app?.stop();
});

async function ok(cmd, args) {
  const answer = await app.invoke(cmd, args);
  assert.equal(answer.ok, true, `${cmd}: ${JSON.stringify(answer.error)}`);
  return answer.value;
}

async function waitFor(check, what, ms = 3000) {
  for (let waited = 0; waited < ms; waited += 10) {
    if (check()) return;
    await sleep(10);
  }
  assert.fail(`timed out waiting for ${what}`);
}

describe("store facility", () => {
  test("the stores opened at start create no file", async () => {
    for (const name of ["mcp.json", "servers.json"]) {
      assert.equal(existsSync(join(app.folders.XDG_CONFIG_HOME, identifier, name)), false, name);
    }
  });

  test("a record set by the page is on disk about 100 ms later, readable by the user only", async () => {
    const file = join(app.folders.XDG_CONFIG_HOME, identifier, "servers.json");
    const rid = await ok("plugin:store|load", { path: "servers.json", options: { autoSave: true } });
    const record = { installed: true, enabled: true, autoUpdate: true, args: {}, metadata: { id: "x" } };
    const started = Date.now();
    assert.equal(await ok("plugin:store|set", { rid, key: "x", value: record }), null);
    assert.deepEqual(await ok("plugin:store|get", { rid, key: "x" }), [record, true]);
    await waitFor(() => existsSync(file), "the store file");
    const elapsed = Date.now() - started;
    assert.ok(elapsed >= 90 && elapsed < 1500, `saved after ${elapsed} ms`);
    assert.deepEqual(JSON.parse(readFileSync(file, "utf8")), { x: record });
    assert.equal(statSync(file).mode & 0o777, 0o600);
  });

  test("every change reaches the pages' listeners as store://change", async () => {
    const outcome = await app.evalAsync(`
      const ipc = window.__AMBRIN_IPC__;
      const rid = await ipc.invoke("plugin:store|load", { path: "mcp.json" });
      const got = [];
      const channel = ipc.channel((frame) => { if (!frame.end) got.push(frame.message); });
      const eventId = await ipc.invoke("plugin:event|listen",
        { event: "store://change", target: { kind: "Any" }, handler: channel });
      await ipc.invoke("plugin:store|set", { rid, key: "m", value: { name: "m" } });
      await ipc.invoke("plugin:store|delete", { rid, key: "m" });
      for (let i = 0; i < 100 && got.length < 2; i++) await new Promise((r) => setTimeout(r, 10));
      await ipc.invoke("plugin:event|unlisten", { event: "store://change", eventId });
      return { rid, eventId, got };`);
    const { rid, eventId, got } = outcome.value;
    assert.deepEqual(got, [
      { event: "store://change", id: eventId, payload: { resourceId: rid, key: "m", exists: true, value: { name: "m" } } },
      { event: "store://change", id: eventId, payload: { resourceId: rid, key: "m", exists: false, value: null } },
    ]);
  });
});

describe("event facility", () => {
  test("an event emitted by a page reaches the listeners of its name", async () => {
    const outcome = await app.evalAsync(`
      const ipc = window.__AMBRIN_IPC__;
      const got = [];
      const channel = ipc.channel((frame) => { if (!frame.end) got.push(frame.message); });
      const eventId = await ipc.invoke("plugin:event|listen",
        { event: "servers-changed", target: { kind: "Any" }, handler: channel });
      await ipc.invoke("plugin:event|emit", { event: "other", payload: 1 });
      await ipc.invoke("plugin:event|emit", { event: "servers-changed", payload: "changed" });
      for (let i = 0; i < 100 && got.length < 1; i++) await new Promise((r) => setTimeout(r, 10));
      return { eventId, got };`);
    assert.deepEqual(outcome.value.got, [
      { event: "servers-changed", id: outcome.value.eventId, payload: "changed" },
    ]);
  });
});

describe("window and app facilities", () => {
  test("set_title changes the window's title", async () => {
    assert.equal(await ok("plugin:window|title", { label: "main" }), "Ambrin");
    assert.equal(await ok("plugin:window|set_title", { label: "main", value: "General" }), null);
    assert.equal(await ok("plugin:window|title", { label: "main" }), "General");
    await ok("plugin:window|set_title", { label: "main", value: "Ambrin" });
  });

  test("the reading operations describe the window", async () => {
    const size = await ok("plugin:window|inner_size", { label: "main" });
    assert.ok(size.width > 0 && size.height > 0);
    assert.equal(typeof (await ok("plugin:window|scale_factor", { label: "main" })), "number");
    assert.deepEqual(await ok("plugin:window|get_all_windows", {}), ["main"]);
    const monitor = await ok("plugin:window|current_monitor", { label: "main" });
    assert.deepEqual(monitor.size, { width: 1280, height: 800 });
    assert.equal(await ok("plugin:window|theme", { label: "main" }), "light");
  });

  test("refused and unavailable operations answer their texts", async () => {
    assert.deepEqual(await app.invoke("plugin:window|close", { label: "main" }), {
      ok: false,
      error: "Command plugin:window|close not allowed by ACL",
    });
    assert.deepEqual(await app.invoke("plugin:menu|new", {}), {
      ok: false,
      error: "Command plugin:menu|new is allowed but not available",
    });
  });

  test("the app's name and version", async () => {
    assert.equal(await ok("plugin:app|name"), "Ambrin");
    assert.equal(await ok("plugin:app|version"), "0.5.1");
  });
});

describe("log facility", () => {
  test("a page's record goes to the log file", async () => {
    await ok("plugin:log|log", { level: 4, message: "from the page e2e" });
    const file = join(app.folders.XDG_DATA_HOME, identifier, "logs", "Ambrin.log");
    await waitFor(() => existsSync(file) && readFileSync(file, "utf8").includes("from the page e2e"), "the log line");
    assert.match(readFileSync(file, "utf8"), /\[warning\] \[webview\] from the page e2e/);
  });
});

describe("link clicks", () => {
  let opened;
  before(() => {
    // The user's default programs for web and mail addresses: a recorder.
    opened = join(app.folders.HOME, "opened");
    const applications = join(app.folders.XDG_DATA_HOME, "applications");
    mkdirSync(applications, { recursive: true });
    const recorder = resolve(here, "../fixtures/launcher/record_uri.sh");
    writeFileSync(
      join(applications, "recorder.desktop"),
      `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${recorder} ${opened} %u\n` +
        "MimeType=x-scheme-handler/https;x-scheme-handler/http;x-scheme-handler/mailto;\n",
    );
    writeFileSync(
      join(app.folders.XDG_CONFIG_HOME, "mimeapps.list"),
      "[Default Applications]\nx-scheme-handler/https=recorder.desktop\n" +
        "x-scheme-handler/http=recorder.desktop\nx-scheme-handler/mailto=recorder.desktop\n",
    );
  });

  // Clicks a link; answers whether the click's default was cancelled and which
  // commands the page's link scripts sent while the click was handled (both run
  // inside the click's dispatch, so nothing is sent for it later).
  async function click(href, { target = "_blank", ctrlKey = false } = {}) {
    if (existsSync(opened)) writeFileSync(opened, "");
    const outcome = await app.evalAsync(
      `const handler = window.webkit.messageHandlers.ipc;
       const post = handler.postMessage;
       const sent = [];
       handler.postMessage = function (text) {
         sent.push(JSON.parse(text).cmd);
         return post.call(this, text);
       };
       const a = document.createElement("a");
       a.href = arguments[0];
       if (arguments[1]) a.target = arguments[1];
       a.textContent = "link";
       document.body.appendChild(a);
       const event = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ctrlKey: arguments[2] });
       try {
         a.dispatchEvent(event);
       } finally {
         delete handler.postMessage;
         a.remove();
       }
       return { prevented: event.defaultPrevented, sent };`,
      [href, target, ctrlKey],
    );
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    return outcome.value;
  }
  const openedNow = () => (existsSync(opened) ? readFileSync(opened, "utf8") : "");
  // What the recorder holds after one launch: the address as its one argument, and none of the
  // web engine settings the program made for itself.
  const launched = (uri) => `1\n${uri}\nunset\n`;

  test("a link with target _blank opens once in the default program and the page stays", async () => {
    const url = await app.get("/url");
    for (const href of ["https://example.com/a?b=1&c=2", "mailto:help@example.com"]) {
      const { prevented, sent } = await click(href);
      assert.equal(prevented, true, href);
      assert.deepEqual(sent, ["plugin:shell|open"], href);
      await waitFor(() => openedNow() !== "", `${href} to open`);
      assert.equal(openedNow(), launched(href));
    }
    assert.equal(await app.get("/url"), url);
  });

  test("a link to another origin without _blank opens only with Ctrl held", async () => {
    const plain = await click("https://example.com/plain", { target: "" });
    assert.deepEqual(plain, { prevented: false, sent: [] });
    const { prevented, sent } = await click("https://example.com/ctrl", { target: "", ctrlKey: true });
    assert.equal(prevented, true);
    assert.deepEqual(sent, ["plugin:opener|open_url"]);
    await waitFor(() => openedNow() !== "", "the Ctrl-clicked link to open");
    assert.equal(openedNow(), launched("https://example.com/ctrl"));
  });

  test("other schemes are left to the page", async () => {
    for (const href of ["ftp://example.com/", "javascript:void(0)"]) {
      assert.deepEqual(await click(href), { prevented: false, sent: [] }, href);
    }
    // Opened through the shell after the clicks: the recorder then holds this address alone.
    const marker = "mailto:marker@example.com";
    assert.equal(await ok("plugin:shell|open", { path: marker }), null);
    await waitFor(() => openedNow() !== "", "the marker to open");
    assert.equal(openedNow(), launched(marker));
  });
});
