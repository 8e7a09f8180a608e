import { invoke } from "../ipc/invoke";

// The program's own commands used by the shell's pages.

export function readServers(): Promise<string> {
  return invoke<string>("read_servers");
}

export function reload(): Promise<string> {
  return invoke<string>("reload");
}

export function openSettings(): Promise<null> {
  return invoke<null>("open_settings");
}
