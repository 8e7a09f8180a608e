// Checks JSON-RPC messages by hand: this runs for every message in both directions, and the
// structural check is much cheaper than the schema library's. Malformed input from a client gets
// a JSON-RPC error answer instead of being dropped.

import type { JSONRPCMessage } from "@modelcontextprotocol/sdk/types.js";

export const PARSE_ERROR = -32700;
export const INVALID_REQUEST = -32600;
export const INTERNAL_ERROR = -32603;

export type RequestId = string | number;

export interface ErrorAnswer {
  jsonrpc: "2.0";
  id: RequestId | null;
  error: { code: number; message: string };
}

export type Decoded = { message: JSONRPCMessage } | { error: ErrorAnswer };

type Fields = Record<string, unknown>;

const isFields = (v: unknown): v is Fields => typeof v === "object" && v !== null && !Array.isArray(v);
export const isRequestId = (v: unknown): v is RequestId =>
  typeof v === "string" || (typeof v === "number" && Number.isInteger(v));

function hasOnly(v: Fields, allowed: readonly string[]): boolean {
  for (const k in v) if (!allowed.includes(k)) return false;
  return true;
}

export function checkMessage(v: unknown): JSONRPCMessage | undefined {
  if (!isFields(v) || v.jsonrpc !== "2.0") return undefined;
  if ("method" in v) {
    if (typeof v.method !== "string" || (v.params !== undefined && !isFields(v.params))) return undefined;
    if ("id" in v) return isRequestId(v.id) && hasOnly(v, ["jsonrpc", "id", "method", "params"]) ? (v as JSONRPCMessage) : undefined;
    return hasOnly(v, ["jsonrpc", "method", "params"]) ? (v as JSONRPCMessage) : undefined;
  }
  if ("result" in v) {
    return isRequestId(v.id) && isFields(v.result) && hasOnly(v, ["jsonrpc", "id", "result"]) ? (v as JSONRPCMessage) : undefined;
  }
  if ("error" in v) {
    const e = v.error;
    const ok =
      (v.id === undefined || v.id === null || isRequestId(v.id)) &&
      isFields(e) &&
      Number.isInteger(e.code) &&
      typeof e.message === "string" &&
      hasOnly(v, ["jsonrpc", "id", "error"]);
    return ok ? (v as JSONRPCMessage) : undefined;
  }
  return undefined;
}

const answer = (id: RequestId | null, code: number, message: string): { error: ErrorAnswer } => ({
  error: { jsonrpc: "2.0", id, error: { code, message } },
});

export function decodeText(text: string): Decoded {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return answer(null, PARSE_ERROR, "Parse error");
  }
  const message = checkMessage(value);
  if (message) return { message };
  const id = isFields(value) && isRequestId(value.id) ? value.id : null;
  return answer(id, INVALID_REQUEST, "Invalid Request");
}

// What the two ends of a message too long to be read tell of it: its id, and whether it answers a
// request ("result" or "error") or is one ("method"). Members are told by their depth in the head;
// an id that ends the message is the last member of its outermost object.
export function describeCut(head: string, tail: string): { id?: RequestId; answer?: boolean } {
  const out: { id?: RequestId; answer?: boolean } = {};
  const primitive = (text: string): RequestId | undefined => {
    const m = /^\s*(-?\d+|"(?:[^"\\]|\\.)*")/.exec(text);
    if (!m) return undefined;
    const value: unknown = JSON.parse(m[1]!);
    return isRequestId(value) ? value : undefined;
  };
  let depth = 0;
  for (let i = head.search(/\S/); i >= 0 && i < head.length; i++) {
    const c = head[i];
    if (c === "{" || c === "[") depth++;
    else if (c === "}" || c === "]") depth--;
    else if (c === '"') {
      const end = /^"(?:[^"\\]|\\.)*"/.exec(head.slice(i, i + 256));
      if (!end) break;
      const after = i + end[0].length;
      const colon = /^\s*:/.exec(head.slice(after, after + 16));
      if (depth === 1 && colon) {
        const key = end[0].slice(1, -1);
        if (key === "id") out.id = primitive(head.slice(after + colon[0].length, after + colon[0].length + 256));
        else if (out.answer === undefined && key === "method") out.answer = false;
        else if (out.answer === undefined && (key === "result" || key === "error")) out.answer = true;
      }
      i = after - 1;
    }
    if (depth === 0) break;
  }
  if (out.id === undefined) {
    const last = /"id"\s*:\s*(-?\d+|"(?:[^"\\]|\\.)*")\s*\}\s*$/.exec(tail);
    if (last) out.id = primitive(last[1]!);
  }
  return out;
}
