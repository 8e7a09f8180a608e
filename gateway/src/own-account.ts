// The HTTP side serves only the account the gateway runs as. It holds that user's servers (their
// keys, files and memory), and every client the program sets up runs as that user, so a process of
// any other account, or of one that cannot be told, is turned away. Each connection is judged once,
// as it is accepted: it is closed before any of its bytes are read.

import type { Server, Socket } from "node:net";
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

export function serveOwnAccountOnly(
  server: Server,
  ownUid: number | undefined,
  lookup: (peer: Endpoint, local: Endpoint) => number | undefined,
  refusals: RefusalLog,
): void {
  // Added after the HTTP server's own listener, which only prepares the socket: nothing is read
  // before this returns.
  server.on("connection", (socket: Socket) => {
    const { remoteAddress, remotePort, localAddress, localPort } = socket;
    const uid =
      remoteAddress === undefined || remotePort === undefined || localAddress === undefined || localPort === undefined
        ? undefined
        : lookup({ address: remoteAddress, port: remotePort }, { address: localAddress, port: localPort });
    if (uid !== undefined && uid === ownUid) return;
    socket.destroy();
    refusals.refused(`a connection from ${remoteAddress}:${remotePort} (account ${uid ?? "unknown"})`);
  });
}
