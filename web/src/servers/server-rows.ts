import type { CatalogueEntry } from "../catalogue/types";
import type { InstalledServer } from "../data/records";
import { sameJson } from "../lib/same-json";

// A catalogue entry without a stored record.
export function defaultRow(entry: CatalogueEntry): InstalledServer {
  return { enabled: false, installed: false, autoUpdate: false, args: {}, metadata: entry };
}

// One row per catalogue entry, in catalogue order: the stored record as it is, else the
// default row. Stored records of ids no longer in the catalogue get no row.
export function buildRows(stored: [string, InstalledServer][], catalogue: CatalogueEntry[]): InstalledServer[] {
  const records = new Map(stored);
  return catalogue.map((entry) => records.get(entry.id) ?? defaultRow(entry));
}

// Rows whose name or author's name holds the text, letter case aside; a blank text keeps all.
export function searchRows(rows: InstalledServer[], text: string): InstalledServer[] {
  if (text.trim() === "") return rows;
  const needle = text.toLowerCase();
  const holds = (value: unknown) => typeof value === "string" && value.toLowerCase().includes(needle);
  return rows.filter((row) => holds(row.metadata.name) || holds(row.metadata.author?.name));
}

// The re-read rows, keeping each earlier row object whose data is unchanged and the earlier
// list itself when nothing changed, so that a re-read draws again only the rows that changed.
export function keepUnchangedRows(previous: InstalledServer[], next: InstalledServer[]): InstalledServer[] {
  const earlier = new Map(previous.map((row) => [row.metadata.id, row]));
  let changed = previous.length !== next.length;
  const rows = next.map((row, index) => {
    const old = earlier.get(row.metadata.id);
    const kept = old && sameJson(old, row) ? old : row;
    if (kept !== previous[index]) changed = true;
    return kept;
  });
  return changed ? rows : previous;
}
