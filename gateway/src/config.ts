// Reads the gateway configuration document: {"servers": [entry, ...]}.
// A document of the wrong shape is fatal; an entry of the wrong shape only disables that entry.
// Placeholders in the settings are filled in here, so that an address is checked as it will be used.

import { fillPlaceholders, fillValues, type Variables } from "./placeholders.js";

export interface StdioEntry {
  kind: "stdio";
  id: string;
  command: string;
  args: string[];
  env: Record<string, string>;
}

export interface UrlEntry {
  kind: "url";
  id: string;
  url: URL;
  headers: Record<string, string>;
}

export interface InvalidEntry {
  kind: "invalid";
  id: string;
  reason: string;
}

export type ServerEntry = StdioEntry | UrlEntry | InvalidEntry;

export type ConfigResult = { ok: true; entries: ServerEntry[] } | { ok: false; error: string };

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function textMap(value: unknown, key: string): Record<string, string> | string {
  if (value === undefined || value === null) return {};
  if (!isObject(value)) return `"${key}" must be an object of texts`;
  const out: Record<string, string> = {};
  for (const [name, v] of Object.entries(value)) {
    if (typeof v !== "string") return `"${key}.${name}" must be a text`;
    out[name] = v;
  }
  return out;
}

function readEntry(raw: unknown, position: number, own: Variables): ServerEntry {
  // An entry without a usable id is still listed, under its position in the list.
  const fallbackId = `#${position + 1}`;
  if (!isObject(raw)) return { kind: "invalid", id: fallbackId, reason: "entry must be an object" };
  const id = typeof raw.id === "string" && raw.id !== "" ? raw.id : fallbackId;
  const invalid = (reason: string): InvalidEntry => ({ kind: "invalid", id, reason });
  if (id === fallbackId) return invalid('"id" must be a non-empty text');

  const hasCommand = raw.command !== undefined;
  const hasUrl = raw.url !== undefined;
  if (hasCommand === hasUrl) return invalid('entry must have either "command" or "url"');

  if (hasCommand) {
    if (typeof raw.command !== "string" || raw.command === "") return invalid('"command" must be a non-empty text');
    const args = raw.args ?? [];
    if (!Array.isArray(args) || !args.every((a) => typeof a === "string")) {
      return invalid('"args" must be a list of texts');
    }
    const env = textMap(raw.env, "env");
    if (typeof env === "string") return invalid(env);
    const sources = [env, own];
    const filled = (args as string[]).map((a) => fillPlaceholders(a, sources));
    return { kind: "stdio", id, command: raw.command, args: filled, env: fillValues(env, sources) };
  }

  if (typeof raw.url !== "string") return invalid('"url" must be a text');
  let url: URL;
  try {
    url = new URL(fillPlaceholders(raw.url, [own]));
  } catch {
    return invalid(`"url" is not a valid address: ${raw.url}`);
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") {
    return invalid(`"url" must be an http or https address: ${raw.url}`);
  }
  const headers = textMap(raw.headers, "headers");
  if (typeof headers === "string") return invalid(headers);
  return { kind: "url", id, url, headers: fillValues(headers, [own]) };
}

// `own` is the gateway's own environment, the second source of placeholder values.
export function parseConfig(text: string, own: Variables): ConfigResult {
  let doc: unknown;
  try {
    doc = JSON.parse(text);
  } catch (e) {
    return { ok: false, error: `configuration is not valid JSON: ${(e as Error).message}` };
  }
  if (!isObject(doc) || !Array.isArray(doc.servers)) {
    return { ok: false, error: 'configuration must be an object with a "servers" list' };
  }
  return { ok: true, entries: doc.servers.map((raw, i) => readEntry(raw, i, own)) };
}
