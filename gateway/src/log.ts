// Every line goes to standard error: in stdio mode standard output carries the protocol.

type Level = "info" | "warn" | "error";

// A server can print lines of any length; a logged message keeps at most this many bytes and says
// how long it was. The program that reads these lines cuts its own log lines a little longer, so
// that ours reach its log whole.
export const MAX_MESSAGE_BYTES = 4096;

// `dropped` counts bytes of the message that the caller has already left out.
export function log(level: Level, message: string, dropped = 0): void {
  process.stderr.write(`${new Date().toISOString()} ${level.toUpperCase()} ${clip(message, dropped)}\n`);
}

export function clip(message: string, dropped = 0): string {
  const total = Buffer.byteLength(message) + dropped;
  if (total <= MAX_MESSAGE_BYTES) return message;
  // Every UTF-16 unit takes at least one byte, so this head holds every byte that is kept.
  const head = Buffer.from(message.slice(0, MAX_MESSAGE_BYTES));
  let cut = Math.min(MAX_MESSAGE_BYTES, head.length);
  // Never in the middle of a character: back up over continuation bytes.
  while (cut > 0 && cut < head.length && (head[cut]! & 0xc0) === 0x80) cut--;
  return `${head.subarray(0, cut).toString("utf8")} [cut, ${total} bytes in all]`;
}

export function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}
