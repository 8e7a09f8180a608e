import { StoreHandle } from "../ipc/store";
import type { InstalledServer, ManualServer } from "./records";

// The page's two store handles, shared by all its pages.
export const installedServers = new StoreHandle<InstalledServer>("servers.json", { autoSave: true });
export const manualServers = new StoreHandle<ManualServer>("mcp.json", { autoSave: true });
