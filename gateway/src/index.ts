// Entry: ambrin-gateway <config.json> [--sse] [--port <port>]

import { readFileSync } from "node:fs";
import { USAGE, parseArgs } from "./cli.js";
import { parseConfig } from "./config.js";
import { Gateway } from "./gateway.js";
import { createHttpServer } from "./http.js";
import { listenLoopback } from "./listen.js";
import { errorText, log } from "./log.js";
import { writePidFile } from "./pidfile.js";
import { watchParent } from "./parent-watch.js";
import { openSession } from "./session.js";
import { LineTransport } from "./stdio-transport.js";
import { VERSION } from "./version.js";

function fail(message: string): never {
  process.stderr.write(`${message}\n`);
  process.exit(1);
}

async function main(): Promise<void> {
  const options = parseArgs(process.argv.slice(2));
  if (typeof options === "string") fail(`${options}\n${USAGE}`);

  const pidPath = process.env.PID_PATH;
  if (pidPath) {
    try {
      writePidFile(pidPath, process.pid);
    } catch (e) {
      log("error", `cannot write pid file ${pidPath}: ${errorText(e)}`);
    }
  }

  let text: string;
  try {
    text = readFileSync(options.configPath, "utf8");
  } catch (e) {
    fail(`cannot read configuration ${options.configPath}: ${errorText(e)}`);
  }
  const config = parseConfig(text, process.env);
  if (!config.ok) fail(`${options.configPath}: ${config.error}`);

  log("info", `ambrin-gateway ${VERSION}, ${config.entries.length} server(s)`);
  const gateway = new Gateway(config.entries);

  let stopping = false;
  const shutdown = (why: string) => {
    if (stopping) return;
    stopping = true;
    log("info", `${why}: stopping servers`);
    gateway.close().finally(() => process.exit(0));
  };
  process.on("SIGTERM", () => shutdown("SIGTERM"));
  process.on("SIGINT", () => shutdown("SIGINT"));
  process.on("unhandledRejection", (e) => log("warn", `unhandled: ${errorText(e)}`));

  if (options.sse) {
    const error = await listenLoopback(createHttpServer(gateway, options.port), options.port);
    if (error) fail(error);
    log("info", `serving http://localhost:${options.port}/sse`);
    watchParent(() => shutdown("the program that started the gateway has ended"));
    gateway.start();
    return;
  }

  gateway.start();
  process.stdout.on("error", () => shutdown("standard output closed"));
  await openSession(gateway, new LineTransport(process.stdin, process.stdout), () =>
    shutdown("client closed standard input"),
  );
}

main().catch((e: unknown) => fail(`ambrin-gateway: ${errorText(e)}`));
