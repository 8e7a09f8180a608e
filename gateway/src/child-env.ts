// The environment of a server that the gateway starts: the gateway's own, the entry's over it,
// and the runtime folders of GATEWAY_ADDITIONAL_PATH in front of the path. A gateway started by a
// client application (stdio mode) inherits that application's path, which lacks them; the entries
// of manually added servers carry the variable for this.

import { delimiter } from "node:path";

export function childEnv(own: Record<string, string | undefined>, entry: Record<string, string>): Record<string, string> {
  const env: Record<string, string> = {};
  for (const [k, v] of Object.entries(own)) if (v !== undefined) env[k] = v;
  Object.assign(env, entry);
  const extra = env.GATEWAY_ADDITIONAL_PATH;
  if (!extra) return env;
  // Windows writes the variable as "Path"; there, names are the same whatever their case.
  const windows = process.platform === "win32";
  const key = (windows && Object.keys(env).find((k) => k.toUpperCase() === "PATH")) || "PATH";
  const current = env[key];
  if (current === undefined || current === "") env[key] = extra;
  else if (current !== extra && !current.startsWith(`${extra}${delimiter}`)) env[key] = `${extra}${delimiter}${current}`;
  return env;
}
