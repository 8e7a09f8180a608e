import { describe, expect, it } from "vitest";
import type { CatalogueEntry } from "../catalogue/types";
import type { InstalledServer } from "../data/records";
import { buildRows, defaultRow, searchRows } from "./server-rows";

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
