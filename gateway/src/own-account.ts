// The HTTP side serves only the account the gateway runs as. It holds that user's servers (their
// keys, files and memory), and every client the program sets up runs as that user, so a process of
// any other account, or of one that cannot be told, is turned away. Each connection is judged once,
// as it is accepted and before any of its bytes are read: the listening servers hand it over paused.

import type { Socket } from "node:net";
import type { Endpoint } from "./peer-uid.js";

// One line for the first refusal, then at most one line per interval with the count of the others,
// so that a process knocking in a loop cannot flood the log.
export class RefusalLog {
  private quietUntil = -Infinity;
  private held = 0;

  constructor(
    private readonly write: (line: string) => void,
    private readonly intervalMs = 60_000,
    private readonly now: () => number = Date.now,
    private readonly later: (run: () => void, ms: number) => void = (run, ms) => setTimeout(run, ms).unref(),
  ) {}

  refused(what: string): void {
    const t = this.now();
    if (t >= this.quietUntil && this.held === 0) {
      this.quietUntil = t + this.intervalMs;
      this.write(`refused ${what}`);
      return;
    }
    if (this.held++ === 0) this.later(() => this.flush(), Math.max(0, this.quietUntil - t));
  }

  private flush(): void {
    this.write(`refused ${this.held} more connection(s) of other or unknown accounts`);
    this.held = 0;
    this.quietUntil = this.now() + this.intervalMs;
  }
}

// A handler for connections accepted paused: those of the own account are passed on and resumed,
// the others closed unread.
export function ownAccountGate(
  ownUid: number | undefined,
  lookup: (peer: Endpoint, local: Endpoint) => Promise<number | undefined>,
  refusals: RefusalLog,
  pass: (socket: Socket) => void,
): (socket: Socket) => void {
  return (socket) => {
    const { remoteAddress, remotePort, localAddress, localPort } = socket;
    const known = remoteAddress !== undefined && remotePort !== undefined && localAddress !== undefined && localPort !== undefined;
    const uid = known
      ? lookup({ address: remoteAddress, port: remotePort }, { address: localAddress, port: localPort }).catch(() => undefined)
      : Promise.resolve(undefined);
    void uid.then((id) => {
      if (id !== undefined && id === ownUid) {
        if (socket.destroyed) return;
        pass(socket);
        socket.resume();
        return;
      }
      socket.destroy();
      refusals.refused(`a connection from ${remoteAddress}:${remotePort} (account ${id ?? "unknown"})`);
    });
  };
}
