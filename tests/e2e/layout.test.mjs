// Layout rules measured in the real main window (940 x 560 on the 1280 x 800 screen).
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startSession } from "./session.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
const ENTER = "\uE007";
// The catalogue's Filesystem server: its one setting is a multi-line field.
const FILESYSTEM = "abb9fd2a-69dd-4b31-95cb-ad8a5e248477";

let app;
before(async () => {
  app = await startSession();
  await app.post("/url", { url: `ambrin://localhost/servers/${FILESYSTEM}` });
});
after(async () => {
  await app?.stop();
});

const run = (script, args = []) => app.post("/execute/sync", { script, args });

// Waits until `script` answers something other than null; `seen` describes the page on failure.
async function waitFor(script, what, seen = "return null;") {
  for (let i = 0; i < 250; i++) {
    // A script that meets the page still loading is lost with the old document: ask again.
    const value = await run(script).catch((e) => {
      if (/no such frame|unload/.test(e.message)) return null;
      throw e;
    });
    if (value !== null) return value;
    await sleep(20);
  }
  assert.fail(`${what} did not appear: ${JSON.stringify(await run(seen))}`);
}

test("the server list pane is 40 % of the window's width, at most 350 pixels", async () => {
  const measured = await waitFor(
    `const pane = document.querySelector("[data-testid=servers-pane]");
     return pane && { pane: pane.getBoundingClientRect().width, window: window.innerWidth };`,
    "the server list pane",
  );
  assert.equal(measured.window, 940);
  // 40 % of 940 is 376: the cap holds.
  assert.equal(measured.pane, 350);

  await app.post("/window/rect", { width: 700, height: 560 });
  const narrow = await waitFor(
    `return window.innerWidth === 700
       ? document.querySelector("[data-testid=servers-pane]").getBoundingClientRect().width : null;`,
    "a window 700 pixels wide",
  );
  assert.equal(narrow, 280);
  await app.post("/window/rect", { width: 940, height: 560 });
});

test("the multi-line setting grows with its text and never shows a scroll bar", async () => {
  const measure = `(() => {
    const area = document.querySelector("textarea");
    return area && { lines: area.value.split("\\n").length, height: area.offsetHeight,
                     client: area.clientHeight, scroll: area.scrollHeight };
  })()`;
  const empty = await waitFor(`return ${measure};`, "the multi-line setting");
  assert.equal(empty.scroll, empty.client, JSON.stringify(empty));

  const found = await app.post("/element", { using: "css selector", value: "textarea" });
  const lines = ["/one", "/two", "/three", "/four", "/five", "/six"];
  await app.post(`/element/${found[ELEMENT]}/value`, { text: lines.join(ENTER) });
  const filled = await waitFor(
    `const sizes = ${measure}; return sizes.lines === ${lines.length} ? sizes : null;`,
    "the typed lines",
    `return document.querySelector("textarea").value;`,
  );
  assert.ok(filled.height > empty.height, JSON.stringify({ empty, filled }));
  assert.equal(filled.scroll, filled.client, JSON.stringify(filled));
});
