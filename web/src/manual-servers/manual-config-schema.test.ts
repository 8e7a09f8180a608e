import { describe, expect, it } from "vitest";
import { checkManualConfig } from "./manual-config-schema";

const servers = (mcpServers: unknown) => ({ mcpServers });

describe("checkManualConfig", () => {
  it.each<[string, unknown]>([
    ["the example configuration", servers({ fetch: { command: "uvx", args: ["mcp-server-fetch"] } })],
    ["a command with env and empty argument texts", servers({ s: { command: "npx", args: ["", "x"], env: { A: "1" } } })],
    ["a URL with headers and an unknown member", servers({ s: { url: "http://localhost:9/sse", headers: { H: "v" }, type: "sse" } })],
    ["a server with both command and url", servers({ s: { command: "npx", url: "http://localhost:9/sse" } })],
    ["an empty server map", servers({})],
    ["unknown members at the root", { mcpServers: {}, other: [1] }],
  ])("passes %s", (_case, document) => {
    expect(checkManualConfig(document)).toEqual({ success: true, document });
  });

  it.each<[string, unknown, string]>([
    ["a list", [], "Expected object, received array: "],
    ["null", null, "Expected object, received null: "],
    ["a document without mcpServers", {}, "Required: mcpServers"],
    ["mcpServers as a list", servers([]), "Expected object, received array: mcpServers"],
    ["a server with neither command nor url", servers({ s: { args: [] } }), "Invalid input: mcpServers.s"],
    ["an empty command", servers({ s: { command: "" } }), "String must contain at least 1 character(s): mcpServers.s.command"],
    ["an empty url", servers({ s: { url: "" } }), "String must contain at least 1 character(s): mcpServers.s.url"],
    ["a number among the arguments", servers({ s: { command: "npx", args: ["a", 1] } }), "Invalid input: mcpServers.s"],
    ["an empty env value", servers({ s: { command: "npx", env: { A: "" } } }), "String must contain at least 1 character(s): mcpServers.s.env.A"],
    ["an empty header name", servers({ s: { url: "u", headers: { "": "v" } } }), "String must contain at least 1 character(s): mcpServers.s.headers."],
    ["an empty server name", servers({ "": { command: "npx" } }), "String must contain at least 1 character(s): mcpServers."],
    [
      "two bad servers",
      servers({ a: { command: "" }, ok: { url: "u" }, b: 3 }),
      "String must contain at least 1 character(s): mcpServers.a.command,Invalid input: mcpServers.b",
    ],
  ])("fails %s", (_case, document, error) => {
    expect(checkManualConfig(document)).toEqual({ success: false, error });
  });
});
