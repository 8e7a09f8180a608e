import assert from "node:assert/strict";
import { before, describe, test } from "node:test";
import { importSource } from "./helpers.mjs";

const lists = ({ tools = [], prompts = [], resources = [], templates = [] } = {}) => ({
  tools: tools.map((name) => ({ name, inputSchema: { type: "object" } })),
  prompts: prompts.map((name) => ({ name })),
  resources: resources.map((uri) => ({ uri, name: uri })),
  templates: templates.map((uriTemplate) => ({ uriTemplate, name: uriTemplate })),
});

const view = (catalog) => ({
  tools: catalog.tools.items.map((t) => t.name),
  prompts: catalog.prompts.items.map((p) => p.name),
  resources: catalog.resources.items.map((r) => r.uri),
  templates: catalog.templates.items.map((t) => t.uriTemplate),
  routes: { ...catalog.tools.routes, ...catalog.prompts.routes, ...catalog.resources.routes, ...catalog.templates.routes },
});

describe("merged lists", () => {
  let MergedLists;
  before(async () => {
    ({ MergedLists } = await importSource("merged-lists"));
  });

  test("report the lists that each change touches, and hold the merged lists as they are right after it", () => {
    const merged = new MergedLists(["a", "b", "c"]);
    // [server, what it offers now (undefined: not running), the announced lists that changed, the merged lists after]
    const steps = [
      ["a", lists({ tools: ["echo"], prompts: ["greet"] }), ["tools", "prompts"], {
        tools: ["echo"], prompts: ["greet"], resources: [], templates: [], routes: { echo: "a", greet: "a" },
      }],
      ["c", lists({ tools: ["echo", "c_only"], resources: ["file://x"] }), ["tools", "resources"], {
        tools: ["echo", "c__echo", "c_only"], prompts: ["greet"], resources: ["file://x"], templates: [],
        routes: { echo: "a", greet: "a", c__echo: "c", c_only: "c", "file://x": "c" },
      }],
      // Between a and c in configuration order: c's clashing name stays prefixed, b's is prefixed too.
      ["b", lists({ tools: ["echo"], templates: ["file://{p}"] }), ["tools", "resources"], {
        tools: ["echo", "b__echo", "c__echo", "c_only"], prompts: ["greet"], resources: ["file://x"], templates: ["file://{p}"],
        routes: { echo: "a", b__echo: "b", c__echo: "c", c_only: "c", greet: "a", "file://x": "c", "file://{p}": "b" },
      }],
      // The same lists again, in new arrays: nothing to announce.
      ["c", lists({ tools: ["echo", "c_only"], resources: ["file://x"] }), [], {
        tools: ["echo", "b__echo", "c__echo", "c_only"], prompts: ["greet"], resources: ["file://x"], templates: ["file://{p}"],
        routes: { echo: "a", b__echo: "b", c__echo: "c", c_only: "c", greet: "a", "file://x": "c", "file://{p}": "b" },
      }],
      // a ends: the first of the others in configuration order keeps the name.
      ["a", undefined, ["tools", "prompts"], {
        tools: ["echo", "c__echo", "c_only"], prompts: [], resources: ["file://x"], templates: ["file://{p}"],
        routes: { echo: "b", c__echo: "c", c_only: "c", "file://x": "c", "file://{p}": "b" },
      }],
      // A changed template alone is announced as a change of the resources.
      ["b", lists({ tools: ["echo"], templates: ["file://{q}"] }), ["resources"], {
        tools: ["echo", "c__echo", "c_only"], prompts: [], resources: ["file://x"], templates: ["file://{q}"],
        routes: { echo: "b", c__echo: "c", c_only: "c", "file://x": "c", "file://{q}": "b" },
      }],
      // A changed description is a change, though every name stays.
      ["c", { ...lists({ tools: ["c_only"], resources: ["file://x"] }), tools: [{ name: "echo", description: "new" }, { name: "c_only" }] }, ["tools"], {
        tools: ["echo", "c__echo", "c_only"], prompts: [], resources: ["file://x"], templates: ["file://{q}"],
        routes: { echo: "b", c__echo: "c", c_only: "c", "file://x": "c", "file://{q}": "b" },
      }],
      ["a", undefined, [], {
        tools: ["echo", "c__echo", "c_only"], prompts: [], resources: ["file://x"], templates: ["file://{q}"],
        routes: { echo: "b", c__echo: "c", c_only: "c", "file://x": "c", "file://{q}": "b" },
      }],
    ];
    const ids = ["a", "b", "c"];
    for (const [i, [id, offered, kinds, after]] of steps.entries()) {
      assert.deepEqual(merged.update(ids.indexOf(id), offered), kinds, `step ${i}: changed lists`);
      assert.deepEqual(view(merged.catalog), after, `step ${i}: merged lists`);
    }
    assert.equal(merged.catalog.tools.items[1].description, "new");
    assert.deepEqual(merged.catalog.tools.owners.get("c__echo"), { source: 2, original: "echo" });
  });

  test("are built once for any number of reads, and again after a change", () => {
    const merged = new MergedLists(["a", "b"]);
    merged.update(0, lists({ tools: ["x"] }));
    const first = merged.catalog;
    assert.equal(merged.catalog, first);
    merged.update(1, lists({ tools: ["x"] }));
    merged.update(1, lists({ tools: ["x"] }));
    const second = merged.catalog;
    assert.notEqual(second, first);
    assert.deepEqual(view(second).tools, ["x", "b__x"]);
    assert.equal(merged.catalog, second);
  });
});
