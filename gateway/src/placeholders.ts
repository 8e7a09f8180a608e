// Settings may hold placeholders such as "{TIME_ZONE}" or "Bearer {NOTION_TOKEN}", filled from the
// entry's own environment and then from the gateway's. One pass: a filled-in value is not scanned
// again, so a value that itself holds braces arrives as it is.

const PLACEHOLDER = /\{([A-Za-z_][A-Za-z0-9_]*)\}/g;

export type Variables = Readonly<Record<string, string | undefined>>;

// The first of the sources that holds the variable as its own member; inherited members such as
// "constructor" are not variables.
function lookUp(name: string, sources: readonly Variables[]): string | undefined {
  for (const source of sources) {
    if (Object.hasOwn(source, name)) {
      const value = source[name];
      if (value !== undefined) return value;
    }
  }
  return undefined;
}

export function fillPlaceholders(text: string, sources: readonly Variables[]): string {
  return text.replace(PLACEHOLDER, (whole, name: string) => lookUp(name, sources) ?? whole);
}

export function fillValues(map: Readonly<Record<string, string>>, sources: readonly Variables[]): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [key, value] of Object.entries(map)) out[key] = fillPlaceholders(value, sources);
  return out;
}
