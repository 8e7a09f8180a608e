// Every line goes to standard error: in stdio mode standard output carries the protocol.

type Level = "info" | "warn" | "error";

export function log(level: Level, message: string): void {
  process.stderr.write(`${new Date().toISOString()} ${level.toUpperCase()} ${message}\n`);
}

export function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}
