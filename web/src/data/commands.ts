import type { CatalogueEntry } from "../catalogue/types";
import type { Channel } from "../ipc/channel";
import { invoke } from "../ipc/invoke";

// The program's own commands used by the shell's pages.

export function readServers(): Promise<string> {
  return invoke<string>("read_servers");
}

export function reload(): Promise<string> {
  return invoke<string>("reload");
}

// Destroys the running gateway.
export function stop(): Promise<null> {
  return invoke<null>("stop");
}

export function openSettings(): Promise<null> {
  return invoke<null>("open_settings");
}

// Installs a catalogue server's package, its installer output arriving on the channel;
// answers "installed" or "failed".
export function install(metadata: CatalogueEntry, channel: Channel<string>): Promise<string> {
  return invoke<string>("install", { metadata, channel: channel.toJSON() });
}

export function uninstall(id: string): Promise<string> {
  return invoke<string>("uninstall", { id });
}
