import type { CatalogueEntry, PropertyValue } from "../catalogue/types";

// Value under a catalogue id in the store servers.json.
export interface InstalledServer {
  installed: boolean;
  enabled: boolean;
  autoUpdate: boolean;
  args: Record<string, PropertyValue>;
  metadata: CatalogueEntry;
}

// The configuration of one manually added server, as pasted.
export interface ManualServerConfigure {
  command?: string;
  args?: string[];
  env?: Record<string, string>;
  url?: string;
  headers?: Record<string, string>;
  [member: string]: unknown;
}

// Value under a server name in the store mcp.json.
export interface ManualServer {
  name: string;
  enabled: boolean;
  configure: ManualServerConfigure;
}

// One record of the gateway's status endpoint.
export interface GatewayStatusRecord {
  id: string;
  status: string;
  [member: string]: unknown;
}

export type StatusMap = Map<string | undefined, GatewayStatusRecord>;
