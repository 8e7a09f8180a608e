// Routes match without regard to letter case, so path tests here do the same.

export function pathStartsWith(pathname: string, prefix: string): boolean {
  return pathname.toLowerCase().startsWith(prefix.toLowerCase());
}

// Whether the path is the target path or lies below it.
export function pathIsUnder(pathname: string, target: string): boolean {
  const path = pathname.toLowerCase();
  const base = target.toLowerCase().replace(/\/$/, "");
  return path === base || path.startsWith(`${base}/`);
}
