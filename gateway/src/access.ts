// Who may talk to the HTTP endpoints. Native clients send no Origin; the program's own pages send
// theirs. Any other Origin, or an address that is not this machine's loopback name (DNS
// rebinding), is refused, so that no web page can read the status or call tools through the
// gateway. The address is judged wherever the request names one: in its single Host header and,
// when the request line carries a full address ("GET http://host/path"), in that address too,
// since a server is bound to serve the latter in place of the Host header.

// The origin of the program's pages, and that of a development run, whose pages come from a local
// development server. Any account can serve a page on that port, so only a development run
// (GATEWAY_DEVELOPMENT=1) admits it.
export const PAGES_ORIGIN = "ambrin://localhost";
export const DEVELOPMENT_ORIGIN = "http://localhost:1420";

export function allowedOrigins(env: NodeJS.ProcessEnv): readonly string[] {
  return env.GATEWAY_DEVELOPMENT === "1" ? [PAGES_ORIGIN, DEVELOPMENT_ORIGIN] : [PAGES_ORIGIN];
}

export interface RequestHead {
  // The request target as it came on the request line.
  target: string;
  // The values of every Host header, in order.
  hosts: readonly string[];
  origin: string | undefined;
}

export type Access =
  | { allowed: true; origin: string | undefined; url: URL }
  | { allowed: false; reason: string };

// The values of every header of that name, from the name/value list of the request.
export function headerValues(rawHeaders: readonly string[], name: string): string[] {
  const values: string[] = [];
  for (let i = 0; i + 1 < rawHeaders.length; i += 2) {
    if (rawHeaders[i]!.toLowerCase() === name) values.push(rawHeaders[i + 1]!);
  }
  return values;
}

export function checkAccess(head: RequestHead, port: number, origins: readonly string[]): Access {
  const ours = (host: string) =>
    [`localhost:${port}`, `127.0.0.1:${port}`, `[::1]:${port}`].includes(host.toLowerCase());
  if (head.hosts.length > 1) return { allowed: false, reason: "Host not allowed: more than one Host header" };
  const host = head.hosts[0];
  if (host === undefined || !ours(host)) return { allowed: false, reason: `Host not allowed: ${host ?? "(none)"}` };
  let path = head.target;
  if (!path.startsWith("/")) {
    const absolute = /^http:\/\/([^/?#]*)(.*)$/is.exec(path);
    if (!absolute || !ours(absolute[1]!)) return { allowed: false, reason: `Address not allowed: ${head.target}` };
    path = absolute[2]!.startsWith("/") ? absolute[2]! : `/${absolute[2]}`;
  }
  if (head.origin !== undefined && !origins.includes(head.origin)) {
    return { allowed: false, reason: `Origin not allowed: ${head.origin}` };
  }
  // Parsed as a path of a fixed address, so that a target such as "//elsewhere/servers" stays a path.
  return { allowed: true, origin: head.origin, url: new URL(`http://localhost${path}`) };
}

export function corsHeaders(origin: string | undefined): Record<string, string> {
  if (origin === undefined) return {};
  return { "Access-Control-Allow-Origin": origin, Vary: "Origin" };
}

export function preflightHeaders(origin: string | undefined, requestedHeaders: string | undefined): Record<string, string> {
  return {
    ...corsHeaders(origin),
    "Access-Control-Allow-Methods": "GET, POST, OPTIONS",
    "Access-Control-Allow-Headers": requestedHeaders ?? "Content-Type",
    "Access-Control-Max-Age": "600",
  };
}
