import { beforeEach, describe, expect, it, vi } from "vitest";
import { FakeBridge } from "../test/fake-bridge";
import type { CatalogueEntry } from "./types";

const BUILTIN_TIMESTAMP = "2025-05-27T08:09:07.367Z";
const REMOTE: CatalogueEntry[] = [
  { id: "remote-1", name: "Remote", package: "remote", type: "javascript", description: "", url: "https://example.com" },
];

// Each case starts from a fresh page load: the module keeps the current catalogue.
async function freshCatalogue() {
  vi.resetModules();
  return import("./catalogue");
}

function cache(answer: unknown): FakeBridge {
  return new FakeBridge().install().command("read_servers", () => answer);
}

describe("loadCatalogue", () => {
  beforeEach(() => {
    vi.spyOn(console, "log").mockImplementation(() => {});
  });

  it.each([
    ["no cache", "{}"],
    ["an empty text", ""],
    ["an error page", "<html><body>502 Bad Gateway</body></html>"],
    ["JSON that is no object", "null"],
    ["no timestamp", JSON.stringify({ servers: REMOTE })],
    ["an empty timestamp", JSON.stringify({ timestamp: "", servers: REMOTE })],
    ["a timestamp that is no date", JSON.stringify({ timestamp: "yesterday", servers: REMOTE })],
    ["one millisecond older", JSON.stringify({ timestamp: "2025-05-27T08:09:07.366Z", servers: REMOTE })],
  ])("answers the built-in list for %s", async (_case, answer) => {
    cache(answer);
    const { loadCatalogue, builtinCatalogue, currentCatalogue } = await freshCatalogue();
    const list = await loadCatalogue();
    expect(list).toBe(builtinCatalogue.servers);
    expect(list).toHaveLength(44);
    expect(currentCatalogue()).toBe(builtinCatalogue.servers);
    expect(console.log).not.toHaveBeenCalled();
  });

  it("answers the built-in list when read_servers is rejected", async () => {
    new FakeBridge().install().command("read_servers", () => {
      throw "failed";
    });
    const { loadCatalogue, builtinCatalogue } = await freshCatalogue();
    expect(await loadCatalogue()).toBe(builtinCatalogue.servers);
  });

  it.each([
    ["the same timestamp", BUILTIN_TIMESTAMP],
    ["a newer timestamp", "2026-01-01T00:00:00.000Z"],
  ])("takes the remote list into use for %s", async (_case, timestamp) => {
    cache(JSON.stringify({ timestamp, servers: REMOTE }));
    const { loadCatalogue, currentCatalogue } = await freshCatalogue();
    expect(await loadCatalogue()).toEqual(REMOTE);
    expect(currentCatalogue()).toEqual(REMOTE);
    expect(console.log).toHaveBeenCalledWith("Using remote servers");
  });

  it("lets an empty remote list become the current catalogue", async () => {
    cache(JSON.stringify({ timestamp: "2026-01-01T00:00:00.000Z", servers: [] }));
    const { loadCatalogue, currentCatalogue } = await freshCatalogue();
    expect(await loadCatalogue()).toEqual([]);
    expect(currentCatalogue()).toEqual([]);
  });

  it("keeps a remote list current after a later unusable answer, while answering the built-in list", async () => {
    let answer = JSON.stringify({ timestamp: BUILTIN_TIMESTAMP, servers: REMOTE });
    new FakeBridge().install().command("read_servers", () => answer);
    const { loadCatalogue, currentCatalogue, builtinCatalogue, subscribeCatalogue } = await freshCatalogue();
    const changed = vi.fn();
    subscribeCatalogue(changed);
    await loadCatalogue();
    expect(changed).toHaveBeenCalledTimes(1);

    answer = "{}";
    expect(await loadCatalogue()).toBe(builtinCatalogue.servers);
    expect(currentCatalogue()).toEqual(REMOTE);
  });

  it("shares a read in flight among its callers and reads afresh once it has ended", async () => {
    let release: (text: string) => void = () => {};
    const bridge = new FakeBridge().install().command("read_servers", () => new Promise((resolve) => (release = resolve)));
    const { loadCatalogue } = await freshCatalogue();
    const early = loadCatalogue();
    const later = loadCatalogue();
    await vi.waitFor(() => expect(bridge.callsOf("read_servers")).toHaveLength(1));
    release(JSON.stringify({ timestamp: BUILTIN_TIMESTAMP, servers: REMOTE }));
    expect(await early).toEqual(REMOTE);
    expect(await later).toBe(await early);
    expect(bridge.callsOf("read_servers")).toHaveLength(1);

    const next = loadCatalogue();
    await vi.waitFor(() => expect(bridge.callsOf("read_servers")).toHaveLength(2));
    release("{}");
    expect(await next).not.toEqual(REMOTE);
  });

  it("answers a read started ahead to the loads of the next task that asks, even after it has ended, and only to those", async () => {
    let answer = JSON.stringify({ timestamp: BUILTIN_TIMESTAMP, servers: REMOTE });
    const bridge = new FakeBridge().install().command("read_servers", () => answer);
    const { loadCatalogue, loadCatalogueAhead } = await freshCatalogue();
    loadCatalogueAhead();
    await vi.waitFor(() => expect(bridge.callsOf("read_servers")).toHaveLength(1));
    answer = "{}";
    const [first, second] = [loadCatalogue(), loadCatalogue()];
    expect(await first).toEqual(REMOTE);
    expect(await second).toBe(await first);
    expect(bridge.callsOf("read_servers")).toHaveLength(1);
    await new Promise((resolve) => setTimeout(resolve));
    expect(await loadCatalogue()).not.toEqual(REMOTE);
    expect(bridge.callsOf("read_servers")).toHaveLength(2);
  });

  it("answers the very same list while the document is unchanged, and a new one when it changes", async () => {
    let answer = JSON.stringify({ timestamp: BUILTIN_TIMESTAMP, servers: REMOTE });
    new FakeBridge().install().command("read_servers", () => answer);
    const { loadCatalogue, currentCatalogue, builtinCatalogue } = await freshCatalogue();
    const first = await loadCatalogue();
    answer = "{}";
    expect(await loadCatalogue()).toBe(builtinCatalogue.servers);
    answer = JSON.stringify({ timestamp: BUILTIN_TIMESTAMP, servers: REMOTE });
    const again = await loadCatalogue();
    expect(again).toBe(first);
    expect(currentCatalogue()).toBe(first);
    expect(console.log).toHaveBeenCalledTimes(2);

    const renamed = [{ ...REMOTE[0], name: "Renamed" }];
    answer = JSON.stringify({ timestamp: BUILTIN_TIMESTAMP, servers: renamed });
    const changed = await loadCatalogue();
    expect(changed).not.toBe(first);
    expect(changed).toEqual(renamed);
    expect(currentCatalogue()).toBe(changed);
  });

  it("reads the document on every load and parses it only when its text has changed", async () => {
    let answer = JSON.stringify({ timestamp: BUILTIN_TIMESTAMP, servers: REMOTE });
    const bridge = new FakeBridge().install().command("read_servers", () => answer);
    const { loadCatalogue, currentCatalogue, builtinCatalogue } = await freshCatalogue();
    const parses = vi.spyOn(JSON, "parse");
    const reads = () => bridge.callsOf("read_servers").length;
    const first = await loadCatalogue();
    expect(first).toEqual(REMOTE);
    expect(reads()).toBe(1);
    expect(parses).toHaveBeenCalledTimes(1);

    // The same text again: read, yet answered with the list already in use.
    expect(await loadCatalogue()).toBe(first);
    expect(await loadCatalogue()).toBe(first);
    expect(reads()).toBe(3);
    expect(parses).toHaveBeenCalledTimes(1);

    const renamed = [{ ...REMOTE[0], name: "Renamed" }];
    answer = JSON.stringify({ timestamp: BUILTIN_TIMESTAMP, servers: renamed });
    const changed = await loadCatalogue();
    expect(changed).toEqual(renamed);
    expect(changed).not.toBe(first);
    expect(currentCatalogue()).toBe(changed);
    expect(reads()).toBe(4);
    expect(parses).toHaveBeenCalledTimes(2);

    // No cache file: read as ever, answering the built-in list while the remote one stays current.
    answer = "{}";
    expect(await loadCatalogue()).toBe(builtinCatalogue.servers);
    expect(reads()).toBe(5);
    expect(currentCatalogue()).toBe(changed);
  });
});

describe("built-in catalogue", () => {
  it("holds the 44 entries in order, with their counts", async () => {
    const { builtinCatalogue } = await freshCatalogue();
    const servers = builtinCatalogue.servers;
    expect(builtinCatalogue.timestamp).toBe(BUILTIN_TIMESTAMP);
    expect(servers.map((entry) => entry.id)).toEqual([
      "d875bb55-aec8-4d66-bb4a-9e51a3c18d68", "9889a9ec-589d-4ebf-be04-e62b35afd96c", "9be65f20-820a-42db-b35b-6e9275814c3f",
      "3b07265c-1146-4b31-87b9-5f845f99ee35", "60b09c31-0fbe-4b18-93c4-2f0133886c7a", "0901bcd7-7301-4a1b-b36a-7c7e22341fdb",
      "9ba80936-d8c4-4f5a-ae70-0e3c6116e121", "6fa7d23c-6aa6-4d1b-b84a-2f2f35cb7018", "12056c9f-54df-4e9a-9877-3b5940312b90",
      "d63fba37-e26a-4fc0-bcfb-788f94523b0c", "7cce791a-5d69-452d-a10b-7eb0afe3d0f6", "2b5b67f8-80e1-4f6c-b7c0-679fda8e6f93",
      "cd36d534-17cd-45b4-8c47-0976a9d64606", "055c3ed7-25b9-4dbe-9f79-9292ccc2b655", "8ac3a6e6-4ad9-43f9-9a7b-86a3b9c0d281",
      "338f3e67-c596-473c-b1e1-0037e3bd230b", "878f6ffa-bb72-4072-80c2-e894fe7bda96", "abb9fd2a-69dd-4b31-95cb-ad8a5e248477",
      "95709f93-3985-4352-b1a9-b859149657d4", "0c39b56e-de01-4249-8443-d412ad3bada6", "7f311a49-fbba-42dc-a26c-d76b8cb9ac84",
      "550c8c7f-71fa-49e5-80c0-f2cb780c4cce", "2b257a3c-80e4-4225-b9a0-c6a562fe3964", "d7b54be9-f2e9-46e8-a893-09ae92811462",
      "126405e6-289a-48be-b856-6a6c4e21c7e4", "c0a2f0f0-1e0d-41da-a7dc-4c5ae588639b", "af850875-9ace-4522-8929-4acb191e9b3e",
      "1221ce38-555a-4e9d-94a4-889f437bef31", "2dd6d7fd-acf9-453a-a7b9-70bcda8549be", "b87c75e6-89bb-4064-b5c9-ed3c5e83810e",
      "5dedc299-6d0e-4d6d-a3ea-87b4a8c2e2d2", "856e1cee-b0eb-4fe7-aa7a-b2f79ae37861", "f4337541-9ec1-44fe-9fee-2c7995deef83",
      "64625887-40f6-442c-b6a0-4d64c02d48c7", "e20a82cf-09cc-428b-8c6d-ca6ac74910d0", "dcc917ea-31e5-4692-96e6-d24e8a4f310f",
      "3353e303-f99b-4f69-973c-fe1a0e3d32ab", "4848872b-8033-49a2-a508-a043c5147dc2", "126d71b0-2961-49fb-a32b-1df4d7b16d4a",
      "3d62ac62-7aef-4788-8b19-a53213c3ceb1", "22cd975e-f400-4233-ab29-e8fecbf4a3dd", "19be47ae-31db-4c08-873e-2eb683384080",
      "9599de48-1e1b-4e87-93a2-73ce936a819e", "7494600d-12dd-44b7-ac0d-e5319bb79fab",
    ]);
    const names = servers.map((entry) => entry.name);
    expect(names.slice(1, 4)).toEqual(["Ableton Live", "Airtable", "AWS KB Retrieval"]);
    expect(names.at(-1)).toBe("WCGW");
    expect([...names].sort((a, b) => a.toLowerCase().localeCompare(b.toLowerCase(), "en"))).toEqual(names);

    const count = (test: (entry: CatalogueEntry) => unknown) => servers.filter(test).length;
    expect(count((entry) => entry.type === "javascript")).toBe(31);
    expect(count((entry) => entry.type === "python")).toBe(13);
    expect(count((entry) => entry.properties)).toBe(32);
    expect(count((entry) => entry.required)).toBe(30);
    expect(count((entry) => entry.envs)).toBe(28);
    expect(count((entry) => entry.anyOf)).toBe(1);
    expect(count((entry) => !entry.required?.length && !entry.anyOf)).toBe(14);
    const types = servers.flatMap((entry) => Object.values(entry.properties ?? {})).map((property) => property.type);
    expect(types).toHaveLength(57);
    expect(types.filter((type) => type === "string")).toHaveLength(51);
    expect(types.filter((type) => type === "integer")).toHaveLength(3);
    expect(types.filter((type) => type === "boolean")).toHaveLength(2);
    expect(types.filter((type) => type === "array")).toHaveLength(1);
    for (const entry of servers) {
      expect(entry.author?.name, entry.name).toBeTruthy();
      expect(entry.url, entry.name).toMatch(/^https:\/\//);
      for (const key of entry.required ?? []) expect(entry.properties?.[key], `${entry.name} ${key}`).toBeDefined();
    }
  });

  it("carries the telling entries as described", async () => {
    const { builtinCatalogue } = await freshCatalogue();
    const byName = new Map(builtinCatalogue.servers.map((entry) => [entry.name, entry]));
    const first = builtinCatalogue.servers[0];
    expect(first).toMatchObject({ type: "javascript", required: ["apiKey"] });
    expect(Object.keys(first.properties!)).toEqual(["apiKey"]);

    const clickhouse = byName.get("Clickhouse")!;
    expect(clickhouse.type).toBe("python");
    expect(Object.keys(clickhouse.properties!)).toHaveLength(9);
    expect(Object.values(clickhouse.properties!).every((property) => property.flag === undefined)).toBe(true);
    expect(new Set(clickhouse.envs)).toEqual(new Set(Object.keys(clickhouse.properties!)));
    expect(clickhouse.required).toHaveLength(4);
    expect(clickhouse.required).toContain("CLICKHOUSE_PORT");
    expect(clickhouse.properties!.CLICKHOUSE_PORT).toMatchObject({ type: "integer", default: 8123 });
    expect(clickhouse.properties!.CLICKHOUSE_CONNECT_TIMEOUT).toMatchObject({ type: "integer", default: 30 });
    expect(clickhouse.properties!.CLICKHOUSE_SEND_RECEIVE_TIMEOUT).toMatchObject({ type: "integer", default: 30 });
    expect(clickhouse.properties!.CLICKHOUSE_SECURE).toMatchObject({ type: "boolean", default: true });
    expect(clickhouse.properties!.CLICKHOUSE_VERIFY).toMatchObject({ type: "boolean", default: true });

    expect(byName.get("Excel")).toMatchObject({ required: [], properties: { pagingCellsLimit: { default: "4000" } } });
    const figma = byName.get("Figma")!;
    expect(figma.envs).toContain("PATH");
    expect(figma.properties!.PATH).toBeUndefined();
    expect(figma.properties!.mode).toMatchObject({ invisible: true, default: "--stdio" });

    const filesystem = byName.get("Filesystem")!;
    expect(filesystem.envs).toBeUndefined();
    expect(filesystem.required).toContain("allowedDirectories");
    expect(filesystem.properties!.allowedDirectories).toMatchObject({ type: "array", placeholder: "One path per line" });
    expect(filesystem.properties!.allowedDirectories.flag).toBeUndefined();

    const notion = byName.get("Notion")!;
    expect(notion.required).toContain("headers");
    expect(notion.properties!.headers.invisible).toBe(true);
    const headers = JSON.parse(notion.properties!.headers.default as string);
    expect(Object.keys(headers)).toHaveLength(2);
    expect(Object.values(headers).every((value) => /\{\w+\}/.test(value as string))).toBe(true);
    expect(notion.properties!.apiVersion.default).toBe("2022-06-28");

    expect(byName.get("Sqlite")).toMatchObject({
      type: "python",
      properties: { dbPath: { flag: "--db-path", placeholder: "/path/to/sqlite.db" } },
    });
    const stripe = byName.get("Stripe")!;
    expect(stripe.properties!.apiKey).toMatchObject({ required: true, flag: "--api-key" });
    expect(stripe.envs).toContain("apiKey");
    const time = byName.get("Time")!;
    expect(time.type).toBe("python");
    expect(time.properties!.timezone).toMatchObject({ invisible: true, flag: "--local-timezone", default: "{TIME_ZONE}" });
    const wcgw = byName.get("WCGW")!;
    expect(wcgw.type).toBe("python");
    expect(wcgw.anyOf).toEqual([{ required: ["anthropicApiKey"] }, { required: ["openaiApiKey"] }]);
    expect(wcgw.errors).toEqual({ anyOf: "You must provide either Anthropic or OpenAI API key" });
    expect(wcgw.properties!.anthropicApiKey.format).toBe("password");
    expect(wcgw.properties!.openaiApiKey.format).toBe("password");
    expect(wcgw.envs).toEqual(expect.arrayContaining(["anthropicApiKey", "openaiApiKey"]));
  });
});
