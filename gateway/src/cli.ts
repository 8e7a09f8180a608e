// Command line: <config.json> [--sse] [--port <n>].
// --port exists so that tests can run several gateways side by side; the program never passes it.

export const DEFAULT_PORT = 1598;

export interface Options {
  configPath: string;
  sse: boolean;
  port: number;
}

export const USAGE = "usage: ambrin-gateway <config.json> [--sse] [--port <port>]";

export function parseArgs(argv: readonly string[]): Options | string {
  let configPath: string | undefined;
  let sse = false;
  let port = DEFAULT_PORT;
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i]!;
    if (arg === "--sse") {
      sse = true;
    } else if (arg === "--port") {
      const value = argv[++i];
      const n = value !== undefined && /^\d+$/.test(value) ? Number(value) : NaN;
      if (!(n >= 1 && n <= 65535)) return `invalid port: ${value ?? "(missing)"}`;
      port = n;
    } else if (arg.startsWith("--")) {
      return `unknown option: ${arg}`;
    } else if (configPath === undefined) {
      configPath = arg;
    } else {
      return `unexpected argument: ${arg}`;
    }
  }
  if (configPath === undefined) return "missing configuration file";
  return { configPath, sse, port };
}
