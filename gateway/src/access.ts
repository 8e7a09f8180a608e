// Who may talk to the HTTP endpoints. Native clients send no Origin; the program's own pages send
// theirs. Any other Origin, or a Host that is not this machine's loopback name (DNS rebinding),
// is refused, so that no web page can read the status or call tools through the gateway.

export const ALLOWED_ORIGINS: readonly string[] = ["ambrin://localhost", "http://localhost:1420"];

export type Access = { allowed: true; origin: string | undefined } | { allowed: false; reason: string };

export function checkAccess(host: string | undefined, origin: string | undefined, port: number): Access {
  const hosts = [`localhost:${port}`, `127.0.0.1:${port}`, `[::1]:${port}`];
  if (host === undefined || !hosts.includes(host.toLowerCase())) {
    return { allowed: false, reason: `Host not allowed: ${host ?? "(none)"}` };
  }
  if (origin !== undefined && !ALLOWED_ORIGINS.includes(origin)) {
    return { allowed: false, reason: `Origin not allowed: ${origin}` };
  }
  return { allowed: true, origin };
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
