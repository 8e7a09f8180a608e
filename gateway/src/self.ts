// Each gateway process carries a random mark that it shows in its capabilities, both as a client
// of its servers and as the server of its sessions. A connection whose other end shows this
// process's own mark leads back to this very gateway, under whatever name or address (localhost,
// 127.0.0.1, [::1], a forwarder), and is refused at its handshake: served, it would take its own
// lists in, grow them with every list change and announce each change to itself again.

import { randomUUID } from "node:crypto";

const KEY = "ambrin-gateway";
const MARK = randomUUID();

// Goes into the `experimental` capabilities.
export const selfCapability: Record<string, object> = { [KEY]: { instance: MARK } };

export const LEADS_BACK = "the address leads back to this gateway itself";

export function isSelf(capabilities: unknown): boolean {
  const experimental = (capabilities as { experimental?: Record<string, unknown> } | undefined)?.experimental;
  const own = experimental?.[KEY] as { instance?: unknown } | undefined;
  return own?.instance === MARK;
}
