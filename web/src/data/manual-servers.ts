import type { ManualServer, ManualServerConfigure } from "./records";
import { reloadGateway } from "./reload-gateway";
import { manualServers } from "./stores";

export interface ManualServerDocument {
  mcpServers: Record<string, ManualServerConfigure>;
}

export const NO_SERVER = "No MCP server in the configuration.";

const CONFIGURE_MEMBERS = ["command", "args", "env", "url", "headers"] as const;

// One stored manual server in the form of a pasted configuration.
function toPastedDocument(server: ManualServer): ManualServerDocument {
  const configure: Record<string, unknown> = {};
  for (const member of CONFIGURE_MEMBERS) {
    if (member in server.configure) configure[member] = server.configure[member];
  }
  return { mcpServers: { [server.name]: configure as ManualServerConfigure } };
}

// All records of mcp.json, in the store's order, as pasted-configuration documents.
export async function listManualServers(): Promise<ManualServerDocument[]> {
  return (await manualServers.values()).map(toPastedDocument);
}

// The record of a checked document's first server. A command without arguments gets
// an empty list: the gateway reads a command only together with its arguments.
function firstServer(document: ManualServerDocument): ManualServer {
  const [entry] = Object.entries(document.mcpServers);
  if (!entry) throw new Error(NO_SERVER);
  const [name, pasted] = entry;
  const configure = typeof pasted.command === "string" && pasted.args === undefined ? { ...pasted, args: [] } : pasted;
  return { name, enabled: true, configure };
}

// Stores the first server of a checked document unless its name is taken, then restarts the gateway.
export async function addManualServer(document: ManualServerDocument): Promise<void> {
  const server = firstServer(document);
  if (await manualServers.has(server.name)) throw new Error(`MCP ${server.name} already exists.`);
  await manualServers.set(server.name, server);
  reloadGateway();
}

// Stores the first server of a checked document over any record of that name, then restarts the gateway.
export async function saveManualServer(document: ManualServerDocument): Promise<void> {
  const server = firstServer(document);
  await manualServers.set(server.name, server);
  reloadGateway();
}

export async function deleteManualServer(name: string): Promise<void> {
  await manualServers.delete(name);
  reloadGateway();
}
