import { describe, expect, it } from "vitest";
import { FakeBridge } from "../test/fake-bridge";
import { StoreHandle } from "./store";

describe("StoreHandle", () => {
  it("loads its store once, also for operations started while loading", async () => {
    const bridge = new FakeBridge().install();
    const handle = new StoreHandle<number>("servers.json", { autoSave: true });
    expect(bridge.callsOf("plugin:store|load")).toHaveLength(0);

    await Promise.all([handle.load(), handle.set("a", 1), handle.has("a"), handle.entries(), handle.values()]);
    await handle.load();
    await handle.get("a");

    expect(bridge.callsOf("plugin:store|load")).toEqual([{ path: "servers.json", options: { autoSave: true } }]);
    expect(bridge.store("servers.json").get("a")).toBe(1);
  });

  it("answers absent keys as nothing and deleting them as false", async () => {
    new FakeBridge().install();
    const handle = new StoreHandle<string>("mcp.json");
    await handle.set("present", "x");
    expect(await handle.get("absent")).toBeUndefined();
    expect(await handle.get("present")).toBe("x");
    expect(await handle.has("absent")).toBe(false);
    expect(await handle.delete("absent")).toBe(false);
    expect(await handle.delete("present")).toBe(true);
    expect(await handle.entries()).toEqual([]);
  });

  it("passes on only its own store's changes, with nothing for a removed key", async () => {
    new FakeBridge().install();
    const servers = new StoreHandle<number>("servers.json");
    const manual = new StoreHandle<number>("mcp.json");
    const seen: [string, number | undefined][] = [];
    const stop = await servers.onChange((key, value) => seen.push([key, value]));

    await servers.set("a", 1);
    await manual.set("b", 2);
    await servers.delete("a");
    expect(seen).toEqual([
      ["a", 1],
      ["a", undefined],
    ]);

    stop();
    await Promise.resolve();
    await servers.set("c", 3);
    expect(seen).toHaveLength(2);
  });
});
