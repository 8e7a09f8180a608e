import { StoreHandle } from "../ipc/store";
import type { InstalledServer, ManualServer } from "./records";

// The page's two store handles, shared by all its pages.
export const installedServers = new StoreHandle<InstalledServer>("servers.json", { autoSave: true });
export const manualServers = new StoreHandle<ManualServer>("mcp.json", { autoSave: true });

export type StoredServers = [string, InstalledServer][];

// The stored servers read as the window's first page starts, so that the page's first drawing
// can show them. Taken once: later drawings read afresh and see later writes.
let ahead: { entries?: StoredServers } | undefined;

// Settles once the read has come.
export function readInstalledServersAhead(): Promise<void> {
  const started: NonNullable<typeof ahead> = {};
  ahead = started;
  return installedServers.entries().then((entries) => {
    started.entries = entries;
  }, console.error);
}

export function takeInstalledServersAhead(): StoredServers | undefined {
  const entries = ahead?.entries;
  ahead = undefined;
  return entries;
}
