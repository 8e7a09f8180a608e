import type { CatalogueEntry } from "../catalogue/types";
import { toast } from "../components/ui/toaster";
import type { InstalledServer } from "../data/records";
import { reloadGateway } from "../data/reload-gateway";
import type { StoreHandle } from "../ipc/store";
import type { SettingValues } from "./settings/setting-values";

// The server page's record of a server that has none stored.
export function emptyRecord(entry: CatalogueEntry): InstalledServer {
  return { installed: false, enabled: false, args: {}, autoUpdate: true, metadata: entry };
}

export function requiresNoSettings(entry: CatalogueEntry): boolean {
  return !entry.required?.length && !entry.anyOf?.length;
}

export function disabledRecord(record: InstalledServer): InstalledServer {
  return { ...record, enabled: false };
}

// Enabled with the current catalogue entry; the stored settings unless new ones are given.
export function enabledRecord(record: InstalledServer, entry: CatalogueEntry, args: SettingValues = record.args): InstalledServer {
  return { enabled: true, installed: true, args, metadata: entry, autoUpdate: record.autoUpdate };
}

// Writes an installed server, enabled only when it needs no settings; answers the written record.
export async function markInstalled(
  store: StoreHandle<InstalledServer>,
  id: string,
  record: InstalledServer,
): Promise<InstalledServer> {
  const written = { ...record, installed: true, enabled: requiresNoSettings(record.metadata) };
  await store.set(id, written);
  return written;
}

// Deletes a server's record and restarts the gateway when it was being served;
// answers the deleted record, if there was one.
export async function removeInstalledServer(
  store: StoreHandle<InstalledServer>,
  id: string,
): Promise<InstalledServer | undefined> {
  const stored = await store.get(id);
  await store.delete(id);
  toast.success("Server uninstalled");
  if (stored?.enabled) reloadGateway();
  return stored;
}
