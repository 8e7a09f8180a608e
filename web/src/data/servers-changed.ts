import { listen, type Unlisten } from "../ipc/events";

// Calls back each time the gateway's list of servers changes; the payload carries nothing used.
export function onServersChanged(callback: () => void): Promise<Unlisten> {
  return listen<string>("servers-changed", () => callback());
}
