import { bridge } from "./bridge";

// Calls a program command or a facility operation with one object of named arguments.
export function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return bridge().invoke(cmd, args) as Promise<T>;
}
