// Merges the item lists of several servers into one namespace.
// The first server in configuration order keeps a name; a later server offering the same name
// has it exposed as "<id>__<name>" (with "__2", "__3", ... appended should that be taken too).

export const CLASH_SEPARATOR = "__";

export interface Owner {
  source: number;
  original: string;
}

export interface Merged<T> {
  items: T[];
  routes: Record<string, string>;
  owners: Map<string, Owner>;
}

export interface Source<T> {
  id: string;
  items: readonly T[];
}

export function merge<T>(
  sources: readonly Source<T>[],
  keyOf: (item: T) => string,
  rename: (item: T, key: string) => T,
): Merged<T> {
  const items: T[] = [];
  const routes: Record<string, string> = Object.create(null) as Record<string, string>;
  const owners = new Map<string, Owner>();
  sources.forEach((src, source) => {
    for (const item of src.items) {
      const original = keyOf(item);
      let key = original;
      if (owners.has(key)) {
        const prefixed = `${src.id}${CLASH_SEPARATOR}${original}`;
        key = prefixed;
        for (let n = 2; owners.has(key); n++) key = `${prefixed}${CLASH_SEPARATOR}${n}`;
      }
      owners.set(key, { source, original });
      routes[key] = src.id;
      items.push(key === original ? item : rename(item, key));
    }
  });
  return { items, routes, owners };
}
