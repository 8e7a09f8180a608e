// Checks a message from a client before the protocol layer sees it, so that malformed input
// gets a JSON-RPC error answer instead of being dropped.

import { JSONRPCMessageSchema, type JSONRPCMessage } from "@modelcontextprotocol/sdk/types.js";

export const PARSE_ERROR = -32700;
export const INVALID_REQUEST = -32600;

export interface ErrorAnswer {
  jsonrpc: "2.0";
  id: string | number | null;
  error: { code: number; message: string };
}

export type Decoded = { message: JSONRPCMessage } | { error: ErrorAnswer };

const answer = (id: string | number | null, code: number, message: string): { error: ErrorAnswer } => ({
  error: { jsonrpc: "2.0", id, error: { code, message } },
});

export function decodeValue(value: unknown): Decoded {
  const parsed = JSONRPCMessageSchema.safeParse(value);
  if (parsed.success) return { message: parsed.data };
  const rawId = typeof value === "object" && value !== null ? (value as { id?: unknown }).id : undefined;
  const id = typeof rawId === "string" || typeof rawId === "number" ? rawId : null;
  return answer(id, INVALID_REQUEST, "Invalid Request");
}

export function decodeText(text: string): Decoded {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return answer(null, PARSE_ERROR, "Parse error");
  }
  return decodeValue(value);
}
