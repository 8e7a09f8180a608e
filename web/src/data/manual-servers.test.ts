import { describe, expect, it } from "vitest";
import { FakeBridge } from "../test/fake-bridge";
import { listManualServers } from "./manual-servers";

describe("listManualServers", () => {
  it("turns each record into a pasted configuration with only the transport members, in order", async () => {
    const bridge = new FakeBridge().install();
    const store = bridge.store("mcp.json");
    store.set("fetch", {
      name: "fetch",
      enabled: true,
      configure: { env: { A: "1" }, comment: "dropped", args: ["mcp-server-fetch"], command: "uvx" },
    });
    store.set("remote", { name: "remote", enabled: true, configure: { headers: { H: "v" }, url: "http://localhost:9/sse" } });

    const documents = await listManualServers();

    expect(documents).toEqual([
      { mcpServers: { fetch: { command: "uvx", args: ["mcp-server-fetch"], env: { A: "1" } } } },
      { mcpServers: { remote: { url: "http://localhost:9/sse", headers: { H: "v" } } } },
    ]);
    expect(Object.keys(documents[0].mcpServers.fetch)).toEqual(["command", "args", "env"]);
  });
});
