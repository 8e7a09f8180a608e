// The pages' text is in the desktop's interface font, the one GTK applications show theirs in.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { startSession } from "./session.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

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

test("the page's text is in the font GTK's settings name", async () => {
  const config = mkdtempSync(join(tmpdir(), "ambrin-e2e-gtk-"));
  mkdirSync(join(config, "gtk-3.0"));
  writeFileSync(join(config, "gtk-3.0", "settings.ini"), "[Settings]\ngtk-font-name=DejaVu Sans Mono 11\n");
  const app = await startSession({ env: { XDG_CONFIG_HOME: config } });
  try {
    let widths = null;
    for (let i = 0; i < 250 && widths === null; i++) {
      widths = await app.post("/execute/sync", { script: measure, args: [] }).catch(() => null);
      if (widths === null) await sleep(20);
    }
    assert.ok(widths, "the page did not load");
    assert.ok(widths.proportional[1] > widths.proportional[0] * 2, `a proportional font measures ${widths.proportional}`);
    assert.equal(widths.page[0], widths.page[1], "the page's text is not in the monospaced font GTK names");
  } finally {
    await app.stop();
    rmSync(config, { recursive: true, force: true });
  }
});
