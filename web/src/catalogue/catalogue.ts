import { readServers } from "../data/commands";
import builtin from "./builtin-catalogue.json";
import type { CatalogueDocument, CatalogueEntry } from "./types";

export const builtinCatalogue = builtin as CatalogueDocument;
const BUILTIN_TIME = Date.parse(builtinCatalogue.timestamp);

// The catalogue the pages share: the built-in list until a remote list is taken into use.
let current: CatalogueEntry[] = builtinCatalogue.servers;
// The document text of the remote list in use: the same text again answers that same list, so
// that the rows and pages built from its entries see nothing changed, and it is not parsed again.
let currentText: string | undefined;
const subscribers = new Set<() => void>();

export function currentCatalogue(): CatalogueEntry[] {
  return current;
}

export function subscribeCatalogue(callback: () => void): () => void {
  subscribers.add(callback);
  return () => subscribers.delete(callback);
}

function takeIntoUse(servers: CatalogueEntry[], text: string): CatalogueEntry[] {
  console.log("Using remote servers");
  current = servers;
  currentText = text;
  subscribers.forEach((callback) => callback());
  return servers;
}

function parse(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

// The read in flight: callers that ask while it runs share it; the next one after it ends reads
// afresh.
let reading: Promise<CatalogueEntry[]> | undefined;
// A read started for a window before its page mounted, answered to the loads of that mount: the
// first load after it and every other load of the same task (the effects of one commit).
let ahead: Promise<CatalogueEntry[]> | undefined;
// The answer of that read once it has come, while no load has taken it yet.
let aheadAnswer: CatalogueEntry[] | undefined;

// Answers the cached remote catalogue when it is at least as new as the built-in one,
// otherwise the built-in list.
export function loadCatalogue(): Promise<CatalogueEntry[]> {
  const started = ahead;
  if (started) {
    setTimeout(() => {
      if (ahead !== started) return;
      ahead = undefined;
      aheadAnswer = undefined;
    });
    return started;
  }
  reading ??= readCatalogue().finally(() => {
    reading = undefined;
  });
  return reading;
}

// Starts the read that the next loads answer, whenever they come: a page's read begins while its
// code still loads.
export function loadCatalogueAhead(): void {
  ahead = undefined;
  const started = loadCatalogue();
  ahead = started;
  aheadAnswer = undefined;
  void started.then((list) => {
    if (ahead === started) aheadAnswer = list;
  });
}

// The catalogue read ahead, when it has come and no load has taken it yet: the page it was read
// for can draw it at once.
export function catalogueReadAhead(): CatalogueEntry[] | undefined {
  return ahead ? aheadAnswer : undefined;
}

async function readCatalogue(): Promise<CatalogueEntry[]> {
  let text: string;
  try {
    text = await readServers();
  } catch {
    return builtinCatalogue.servers;
  }
  if (!text) return builtinCatalogue.servers;
  if (text === currentText) return takeIntoUse(current, text);
  const document = parse(text) as Partial<CatalogueDocument> | null | undefined;
  if (!document || typeof document !== "object" || !document.servers || !document.timestamp) {
    return builtinCatalogue.servers;
  }
  const time = new Date(document.timestamp).getTime();
  if (!(time >= BUILTIN_TIME)) return builtinCatalogue.servers;
  return takeIntoUse(document.servers, text);
}
