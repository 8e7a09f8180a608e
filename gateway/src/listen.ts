// The HTTP side listens on the loopback addresses only, never on a wildcard address: 127.0.0.1,
// and ::1 for the clients that resolve "localhost" to it first (Node's fetch, Electron
// applications such as Cursor).

import type { Server as HttpServer } from "node:http";
import { createServer, type Server } from "node:net";
import { errorText, log } from "./log.js";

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
  const v4 = await listenOn(http, port, "127.0.0.1");
  if (v4) return `cannot listen on 127.0.0.1:${port}: ${errorText(v4)}`;
  // One HTTP server behind both addresses, so that a session opened over one accepts messages over the other.
  const v6Server = createServer((socket) => http.emit("connection", socket));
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
