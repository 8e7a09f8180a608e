// How the server page's interactions grow with the catalogue: the program with its built-in
// catalogue, and with a catalogue of 1,000 entries written into its catalogue cache, in
// alternating runs. Per run: the time of a switch between two servers of the list (a click on
// a row until its server page shows and the page stops changing) and the slowest keystroke of
// typing into the list's search and erasing it again (from the input until the page stops
// changing). The page is driven from inside, as a user's click and typing reach it, and read
// from what it shows. Run under Xvfb by scripts/bench.sh; the program needs port 1598.
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { builtinCatalogue, catalogueOf, firstServerPage, gatewayUp, launch, median, ms, ratio, verdict, writeCatalogueCache } from "./bench_lib.mjs";

const [buildDir] = process.argv.slice(2);
const pairs = 5;
const switches = 6;
const typings = 3;
const query = "server";
const goals = { switch: 1.5, keystroke: 2 };
const program = join(buildDir, "ambrin");
const scratch = mkdtempSync(join(tmpdir(), "ambrin-bench-interactions-"));

// The page-side helpers, on top of the observer that firstServerPage leaves in the document.
const helpers = `
  const watch = document.__benchWatch;
  const quiet = async (ms, since) => {
    for (;;) {
      const now = performance.now();
      if (now - watch.lastChange >= ms && now - since >= ms) return;
      await new Promise((r) => setTimeout(r, 10));
      if (now - since > 30000) throw new Error("the page did not come to rest");
    }
  };
  const listed = () => {
    const h = watch.heading();
    const found = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      if ((!h || !h.contains(n)) && watch.names.has(n.data.trim())) found.push(n);
    }
    return found;
  };
  const shownName = () => watch.heading()?.textContent.trim();
  const searchField = () => {
    const input = document.querySelector('input[type="search"], [role="searchbox"], input[placeholder="Search" i]');
    if (!input) throw new Error("no search field");
    return input;
  };
  // As typing does: the field's own value setter, then the input event.
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const type = (input, text) => {
    setValue.call(input, text);
    input.dispatchEvent(new InputEvent("input", { bubbles: true }));
  };
`;

async function page(app, body, args = []) {
  const outcome = await app.evalAsync(helpers + body, args);
  if (!outcome.ok) throw new Error(String(outcome.error));
  return outcome.value;
}

// Shows the list's "Available" tab (the whole catalogue) and answers the server shown and
// another one of the list.
function prepare(app) {
  return page(
    app,
    `for (const tab of document.querySelectorAll('[role="tab"]')) {
       if (tab.textContent.trim() !== "Available" || tab.getAttribute("aria-selected") === "true") continue;
       for (const type of ["pointerdown", "mousedown", "pointerup", "mouseup", "click"]) {
         tab.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, button: 0 }));
       }
     }
     await quiet(500, performance.now());
     const current = shownName();
     const other = listed().map((n) => n.data.trim()).find((name) => name !== current);
     if (!other) throw new Error("the list shows no other server");
     return [current, other];`,
  );
}

// Searches for `name` and clears the search again: whether a row of the list showed it.
function searchFinds(app, name) {
  return page(
    app,
    `const [name] = args;
     const input = searchField();
     type(input, name);
     await quiet(250, performance.now());
     const found = listed().some((n) => n.data.trim() === name);
     type(input, "");
     await quiet(250, performance.now());
     return found;`,
    [name],
  );
}

// ms from the click on the row of `target` until its page shows and the page is at rest.
function switchTo(app, target) {
  return page(
    app,
    `const [target] = args;
     await quiet(200, performance.now());
     const text = listed().find((n) => n.data.trim() === target);
     if (!text) throw new Error("no row shows " + target);
     const t0 = performance.now();
     text.parentElement.click();
     const after = performance.now();
     for (;;) {
       await quiet(200, after);
       if (shownName() === target) return Math.max(watch.lastChange, after) - t0;
       if (performance.now() - t0 > 30000) throw new Error("the server page of " + target + " did not show");
       await new Promise((r) => setTimeout(r, 10));
     }`,
    [target],
  );
}

// The slowest of the keystrokes typing `query` into the search and erasing it, in ms each from
// the input until the page is at rest.
function slowestKeystroke(app) {
  return page(
    app,
    `const [query] = args;
     const input = searchField();
     const texts = [];
     for (let i = 1; i <= query.length; i++) texts.push(query.slice(0, i));
     for (let i = query.length - 1; i >= 0; i--) texts.push(query.slice(0, i));
     input.focus();
     let slowest = 0;
     for (const text of texts) {
       await quiet(250, performance.now());
       const t0 = performance.now();
       type(input, text);
       const after = performance.now();
       await quiet(250, after);
       slowest = Math.max(slowest, Math.max(watch.lastChange, after) - t0);
     }
     return slowest;`,
    [query],
  );
}

async function measure(catalogue) {
  const env = {};
  let names = builtinCatalogue.servers.map((s) => s.name);
  if (catalogue) {
    env.XDG_DATA_HOME = join(scratch, "data");
    rmSync(env.XDG_DATA_HOME, { recursive: true, force: true });
    mkdirSync(env.XDG_DATA_HOME);
    writeCatalogueCache(buildDir, env.XDG_DATA_HOME, catalogue);
    names = catalogue.servers.map((s) => s.name);
  }
  const run = await launch(scratch, program, { env });
  try {
    await firstServerPage(run, names);
    await gatewayUp();
    const [first, second] = await prepare(run.app);
    const last = names.at(-1);
    if (!(await searchFinds(run.app, last))) throw new Error(`the list does not show "${last}": the page did not take the catalogue`);
    await switchTo(run.app, second);
    await switchTo(run.app, first);
    await slowestKeystroke(run.app);
    const switchTimes = [];
    for (let i = 0; i < switches; i++) switchTimes.push(await switchTo(run.app, i % 2 ? first : second));
    const keystrokes = [];
    for (let i = 0; i < typings; i++) keystrokes.push(await slowestKeystroke(run.app));
    return { switch: median(switchTimes), keystroke: median(keystrokes) };
  } finally {
    await run.app.stop();
  }
}

const small = [];
const large = [];
try {
  for (let i = 0; i < pairs; i++) {
    // Each run its own catalogue, with new ids; the order within a pair alternates.
    const catalogue = catalogueOf(1000);
    if (i % 2) {
      large.push(await measure(catalogue));
      small.push(await measure(null));
    } else {
      small.push(await measure(null));
      large.push(await measure(catalogue));
    }
    const [a, b] = [small[i], large[i]];
    console.log(
      `  pair ${i + 1}: switch ${ms(b.switch)} / ${ms(a.switch)} = ${ratio(b.switch / a.switch)},` +
        ` slowest keystroke ${ms(b.keystroke)} / ${ms(a.keystroke)} = ${ratio(b.keystroke / a.keystroke)}`,
    );
  }
} finally {
  rmSync(scratch, { recursive: true, force: true });
}

const switchRatio = median(large.map((b, i) => b.switch / small[i].switch));
const keystrokeRatio = median(large.map((b, i) => b.keystroke / small[i].keystroke));
const count = builtinCatalogue.servers.length;
console.log(`medians of ${pairs} alternating pairs (1,000 entries / the built-in ${count}):`);
console.log(
  `  server switch: ${ms(median(large.map((b) => b.switch)))} / ${ms(median(small.map((a) => a.switch)))},` +
    ` ratio ${ratio(switchRatio)} ${verdict(switchRatio, goals.switch)}`,
);
console.log(
  `  slowest keystroke in the search ("${query}" typed and erased): ${ms(median(large.map((b) => b.keystroke)))} /` +
    ` ${ms(median(small.map((a) => a.keystroke)))}, ratio ${ratio(keystrokeRatio)} ${verdict(keystrokeRatio, goals.keystroke)}`,
);
