// Each gateway process carries a random mark that it shows in its capabilities, both as a client
// of its servers and as the server of its sessions. A connection whose other end shows this
// process's own mark leads back to this very gateway, under whatever name or address (localhost,
// 127.0.0.1, [::1], a forwarder), and is refused at its handshake: served, it would take its own
// lists in, grow them with every list change and announce each change to itself again.
// The items it lists carry the marks of every gateway that they passed, its own last: a server
// whose lists hold an item with this gateway's mark reaches it again, through whatever forwarder
// or other gateway hides the handshake, and is refused as well. Whichever of these notices the
// loop, it is reported in the same words.

const KEY = "ambrin-gateway";
// It need only differ from every other gateway's: no secret, so the crypto module (a good part of
// the idle gateway's memory) stays unloaded.
const MARK = `${process.pid}.${Date.now().toString(36)}.${Math.random().toString(36).slice(2)}`;

// Goes into the `experimental` capabilities.
export const selfCapability: Record<string, object> = { [KEY]: { instance: MARK } };

export const REFUSED = "refused: the address leads back to this gateway itself";

export class LeadsBack extends Error {
  constructor() {
    super(REFUSED);
  }
}

const hasMark = (holder: Record<string, unknown> | undefined): boolean =>
  (holder?.[KEY] as { instance?: unknown } | undefined)?.instance === MARK;

export function isSelf(capabilities: unknown): boolean {
  return hasMark((capabilities as { experimental?: Record<string, unknown> } | undefined)?.experimental);
}

// The error that answers this gateway's own handshake carries the mark in its `data`, so that the
// entry that sent it tells this refusal from any other failure to start.
export function isRefusal(error: unknown): boolean {
  return hasMark((error as { data?: Record<string, unknown> } | null | undefined)?.data);
}

const VIA = "ambrin-gateway/via";

type Item = { _meta?: Record<string, unknown> | undefined };

// The item as this gateway lists it: its marks with this gateway's added.
export function stamped<T extends Item>(item: T): T {
  const via = item._meta?.[VIA];
  return { ...item, _meta: { ...item._meta, [VIA]: [...(Array.isArray(via) ? via : []), MARK] } };
}

export function cameBack(item: Item): boolean {
  const via = item._meta?.[VIA];
  return Array.isArray(via) && via.includes(MARK);
}
