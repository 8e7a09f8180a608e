// The HTTP side listens on the loopback addresses only, never on a wildcard address: 127.0.0.1,
// and ::1 for the clients that resolve "localhost" to it first (Node's fetch, Electron
// applications such as Cursor). Both accept connections paused and pass only those of the
// gateway's own account on to the one HTTP server behind them.

import type { Server as HttpServer } from "node:http";
import { createServer, type Server, type Socket } from "node:net";
import { errorText, log } from "./log.js";
import { RefusalLog, ownAccountGate } from "./own-account.js";
import { peerUid } from "./peer-uid.js";

// What a machine without IPv6 answers, as opposed to a port that is taken.
const NO_IPV6 = new Set(["EADDRNOTAVAIL", "EAFNOSUPPORT", "EPROTONOSUPPORT"]);

function listenOn(server: Server, port: number, host: string): Promise<NodeJS.ErrnoException | undefined> {
  return new Promise((resolve) => {
    const failed = (e: NodeJS.ErrnoException) => resolve(e);
    server.once("error", failed);
    server.listen(port, host, () => {
      server.off("error", failed);
      resolve(undefined);
    });
  });
}

// The error text when the gateway cannot serve; undefined once it listens. A missing ::1 is only
// logged, but a ::1 port held by another program is fatal like a taken 127.0.0.1 port: clients
// that try ::1 first would reach that program instead.
export async function listenLoopback(http: HttpServer, port: number): Promise<string | undefined> {
  const gate = ownAccountGate(
    process.getuid?.(),
    peerUid,
    new RefusalLog((line) => log("warn", line)),
    (socket: Socket) => http.emit("connection", socket),
  );
  // The options of the HTTP server's own listening, which it expects of its connections.
  const front = () => createServer({ pauseOnConnect: true, allowHalfOpen: true, noDelay: true }, gate);
  const v4Server = front();
  const v4 = await listenOn(v4Server, port, "127.0.0.1");
  if (v4) return `cannot listen on 127.0.0.1:${port}: ${errorText(v4)}`;
  v4Server.on("error", (e) => log("warn", `127.0.0.1:${port}: ${errorText(e)}`));
  // One HTTP server behind both addresses, so that a session opened over one accepts messages over the other.
  const v6Server = front();
  const v6 = await listenOn(v6Server, port, "::1");
  if (!v6) {
    v6Server.on("error", (e) => log("warn", `[::1]:${port}: ${errorText(e)}`));
    return undefined;
  }
  if (v6.code !== undefined && NO_IPV6.has(v6.code)) {
    log("warn", `IPv6 loopback unavailable (${errorText(v6)}): serving on 127.0.0.1 only`);
    return undefined;
  }
  return `cannot listen on [::1]:${port}: ${errorText(v6)}`;
}
