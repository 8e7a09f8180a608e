import { invoke } from "./invoke";

// Starts the program anew; this page goes away with it.
export function restartProgram(): Promise<void> {
  return invoke<void>("plugin:process|restart");
}
