import { mkdirSync, writeFileSync } from "node:fs";
import { dirname } from "node:path";

// The program finds and ends the gateway through this file.
export function writePidFile(path: string, pid: number): void {
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, String(pid));
}
