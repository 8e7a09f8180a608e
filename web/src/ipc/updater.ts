import { Channel } from "./channel";
import { invoke } from "./invoke";

// A newer release offered by the release endpoint, held by the native side under `rid`.
export interface Update {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string;
  body?: string;
  rawJson: Record<string, unknown>;
}

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

export function checkUpdate(): Promise<Update | null> {
  return invoke<Update | null>("plugin:updater|check");
}

// Downloads the update, reporting progress in order; answers the resource id of the
// downloaded bytes once their signature has been verified.
export function downloadUpdate(update: Update, onEvent: (event: DownloadEvent) => void): Promise<number> {
  const channel = new Channel<DownloadEvent>(onEvent);
  return invoke<number>("plugin:updater|download", { onEvent: channel.toJSON(), rid: update.rid });
}

export function installUpdate(update: Update, bytesRid: number): Promise<null> {
  return invoke<null>("plugin:updater|install", { updateRid: update.rid, bytesRid });
}
