import type { ManualServer, ManualServerConfigure } from "./records";
import { manualServers } from "./stores";

export interface ManualServerDocument {
  mcpServers: Record<string, ManualServerConfigure>;
}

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
