import { describe, expect, it } from "vitest";
import type { CatalogueEntry } from "../catalogue/types";
import type { InstalledServer } from "../data/records";
import { buildRows, defaultRow, keepUnchangedRows, searchRows } from "./server-rows";

const entry = (id: string, name: string, author?: string): CatalogueEntry => ({
  id,
  name,
  package: id,
  type: "javascript",
  description: `${name} server`,
  url: "https://example.invalid",
  ...(author ? { author: { name: author } } : {}),
});

const CATALOGUE = [
  entry("a", "Brave Search", "Brave"),
  entry("b", "C++ (v2.0) [beta]\\x", "Acme"),
  entry("c", "github", "Anthropic"),
  entry("d", "Git", "Anthropic"),
  entry("e", "Notes"),
];

describe("buildRows", () => {
  it("keeps catalogue order, uses stored records unchanged and drops ids outside the catalogue", () => {
    const stored: InstalledServer = { ...defaultRow(entry("c", "Old name")), installed: true, enabled: true, autoUpdate: true, args: { k: 1 } };
    const orphan: InstalledServer = { ...defaultRow(entry("zz", "Gone")), installed: true };
    const rows = buildRows([["zz", orphan], ["c", stored]], CATALOGUE);
    expect(rows.map((row) => row.metadata.id)).toEqual(["a", "b", "c", "d", "e"]);
    expect(rows[2]).toBe(stored);
    expect(rows[2].metadata.name).toBe("Old name");
    expect(rows[0]).toEqual({ enabled: false, installed: false, autoUpdate: false, args: {}, metadata: CATALOGUE[0] });
  });
});

describe("searchRows", () => {
  const rows = buildRows([], CATALOGUE);
  it.each<[string, string[]]>([
    ["", ["a", "b", "c", "d", "e"]],
    ["   ", ["a", "b", "c", "d", "e"]],
    ["GIT", ["c", "d"]],
    ["anthropic", ["c", "d"]],
    ["++ (v2.0) [", ["b"]],
    ["]\\", ["b"]],
    [".*", []],
    [" search", ["a"]],
    ["search ", []],
  ])("%j shows %j", (text, ids) => {
    expect(searchRows(rows, text).map((row) => row.metadata.id)).toEqual(ids);
  });
});

describe("keepUnchangedRows", () => {
  const stored = (name: string, args = {}): InstalledServer => ({
    ...defaultRow(entry("c", name)),
    installed: true,
    enabled: true,
    autoUpdate: false,
    args,
  });
  // The same data as a fresh read gives it: new objects throughout.
  const reread = (rows: InstalledServer[]) => JSON.parse(JSON.stringify(rows)) as InstalledServer[];

  it("answers the earlier list itself when a re-read changed nothing", () => {
    const previous = buildRows([["c", stored("github", { b: 1, a: "x" })]], CATALOGUE);
    expect(keepUnchangedRows(previous, reread(previous))).toBe(previous);
  });

  it.each<[string, (rows: InstalledServer[]) => InstalledServer[], string[]]>([
    ["a server installed", () => buildRows([["c", stored("github")]], CATALOGUE), ["c"]],
    ["a setting changed", (rows) => rows.map((row) => (row.metadata.id === "d" ? { ...row, args: { key: "new" } } : row)), ["d"]],
    ["a member removed", (rows) => rows.map((row) => (row.metadata.id === "a" ? { ...row, metadata: { ...row.metadata, author: undefined } } : row)), ["a"]],
    ["the order changed", (rows) => [rows[1], rows[0], ...rows.slice(2)], []],
  ])("keeps every row object but the changed ones when %s", (_case, change, changedIds) => {
    const previous = buildRows([], CATALOGUE);
    const expected = change(previous);
    const next = keepUnchangedRows(previous, reread(expected));
    expect(next).not.toBe(previous);
    expect(next).toEqual(reread(expected));
    for (const row of next) {
      const earlier = previous.find((candidate) => candidate.metadata.id === row.metadata.id);
      if (changedIds.includes(row.metadata.id)) expect(row).not.toBe(earlier);
      else expect(row).toBe(earlier);
    }
  });

  it("drops rows of entries no longer in the catalogue", () => {
    const previous = buildRows([], CATALOGUE);
    const next = keepUnchangedRows(previous, reread(previous.slice(0, 3)));
    expect(next).toEqual(previous.slice(0, 3));
    expect(next[2]).toBe(previous[2]);
  });
});
