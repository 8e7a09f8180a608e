import { invoke } from "../ipc/invoke";

// One AI client application's state, as the native side reads it from the disk.
export interface AppInfo {
  id: string;
  name: string;
  enabled: boolean;
  available: boolean;
  transport_type?: string;
}

export function connects(): Promise<unknown> {
  return invoke<unknown>("connects");
}

// Writes (enabled) or removes the program's entry in the client's configuration file.
export function changeConnect(clientId: string, enabled: boolean): Promise<null> {
  return invoke<null>("change_connect", { clientId, enabled });
}
