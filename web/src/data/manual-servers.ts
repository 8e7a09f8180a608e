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

// The record of the server `name` of a checked document. A command without arguments
// gets an empty list: the gateway reads a command only together with its arguments.
function serverRecord(document: ManualServerDocument, name: string): ManualServer {
  if (!Object.hasOwn(document.mcpServers, name)) throw new Error(NO_SERVER);
  const pasted = document.mcpServers[name];
  const configure = typeof pasted.command === "string" && pasted.args === undefined ? { ...pasted, args: [] } : pasted;
  return { name, enabled: true, configure };
}

// Stores the document's first server, `name` (the first as pasted), unless its name is
// taken, then restarts the gateway.
export async function addManualServer(document: ManualServerDocument, name: string): Promise<void> {
  const server = serverRecord(document, name);
  if (await manualServers.has(server.name)) throw new Error(`MCP ${server.name} already exists.`);
  await manualServers.set(server.name, server);
  reloadGateway();
}

// Stores the document's first server, `name`, over any record of that name, then restarts the gateway.
export async function saveManualServer(document: ManualServerDocument, name: string): Promise<void> {
  const server = serverRecord(document, name);
  await manualServers.set(server.name, server);
  reloadGateway();
}

export async function deleteManualServer(name: string): Promise<void> {
  await manualServers.delete(name);
  reloadGateway();
}
