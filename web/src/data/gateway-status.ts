import { randomInt } from "./random";
import type { GatewayStatusRecord, StatusMap } from "./records";

export const GATEWAY_STATUS_URL = "http://localhost:1598/servers";
const ATTEMPTS = 32;
const RETRY_PAUSE_MS = 1500;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

async function readStatusOnce(): Promise<StatusMap> {
  const response = await fetch(GATEWAY_STATUS_URL);
  const records: unknown = JSON.parse(await response.text());
  if (!Array.isArray(records)) throw new Error("gateway status is not a list");
  const map: StatusMap = new Map();
  for (const record of records as GatewayStatusRecord[]) map.set(record?.id, record);
  return map;
}

// Reads the gateway's status map; up to 32 attempts 1500 ms apart, each failure but
// the last written to the console. The HTTP status is not looked at.
export async function fetchGatewayStatus(): Promise<StatusMap> {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await readStatusOnce();
    } catch (error) {
      if (attempt >= ATTEMPTS) throw error;
      console.error(error);
      await sleep(RETRY_PAUSE_MS);
    }
  }
}

export function hasConnecting(map: StatusMap): boolean {
  for (const record of map.values()) if (record?.status === "connecting") return true;
  return false;
}

// Reads the status and, while an answer holds a connecting server, reads again after
// 3 to 5 seconds. Each answer goes to onAnswer; a failed read ends the chain quietly,
// and so does a reader that is no longer shown.
export async function readStatusWhileConnecting(
  onAnswer: (map: StatusMap) => void,
  isShown: () => boolean = () => true,
): Promise<void> {
  while (isShown()) {
    let map: StatusMap;
    try {
      map = await fetchGatewayStatus();
    } catch {
      return;
    }
    if (!isShown()) return;
    onAnswer(map);
    if (!hasConnecting(map)) return;
    await sleep(randomInt(3000, 5000));
  }
}
