// Forwards requests to one server as raw JSON-RPC over the connection that its MCP client has
// opened, next to the client library's own traffic. Relayed requests carry ids of their own
// ("gateway-<n>"), which the client library never uses, and their answers are taken off the
// connection before the library sees them.

import type { Transport } from "@modelcontextprotocol/sdk/shared/transport.js";
import type { JSONRPCMessage } from "@modelcontextprotocol/sdk/types.js";
import type { RequestId } from "./jsonrpc.js";

export type Params = Record<string, unknown> & { _meta?: Record<string, unknown> | undefined };

export interface ErrorBody {
  code: number;
  message: string;
  data?: unknown;
}

export interface Handlers {
  // Exactly one of the two is called, once.
  onResult: (result: Record<string, unknown>) => void;
  onError: (error: ErrorBody) => void;
  onProgress?: (params: Record<string, unknown>) => void;
}

export const CONNECTION_CLOSED = -32000;
const ID_PREFIX = "gateway-";

const ours = (id: unknown): id is string => typeof id === "string" && id.startsWith(ID_PREFIX);

export class Relay {
  private next = 0;
  private readonly pending = new Map<string, Handlers>();
  private open = true;

  constructor(private readonly transport: Transport) {
    const deliver = transport.onmessage;
    transport.onmessage = (message, extra) => {
      if (!this.take(message)) deliver?.(message, extra);
    };
    const closed = transport.onclose;
    transport.onclose = () => {
      this.fail("Connection closed");
      closed?.();
    };
  }

  // Returns the id under which the request went out, for `cancel`.
  send(method: string, params: Params, handlers: Handlers): string {
    const id = `${ID_PREFIX}${++this.next}`;
    if (!this.open) {
      handlers.onError({ code: CONNECTION_CLOSED, message: "Connection closed" });
      return id;
    }
    // Progress comes back under our token, so tokens of different callers never meet; a caller
    // that relays no progress has its token removed.
    const { progressToken, ...meta } = params._meta ?? {};
    const out = handlers.onProgress
      ? { ...params, _meta: { ...meta, progressToken: id } }
      : progressToken === undefined
        ? params
        : { ...params, _meta: meta };
    this.pending.set(id, handlers);
    this.transport.send({ jsonrpc: "2.0", id, method, params: out }).catch((e: unknown) => {
      if (this.pending.delete(id)) handlers.onError({ code: CONNECTION_CLOSED, message: String(e) });
    });
    return id;
  }

  cancel(id: string, reason?: string): void {
    if (!this.pending.delete(id)) return;
    const params = reason === undefined ? { requestId: id } : { requestId: id, reason };
    this.transport.send({ jsonrpc: "2.0", method: "notifications/cancelled", params }).catch(() => undefined);
  }

  // Everything under our ids is ours, also what comes late for a cancelled request.
  private take(message: JSONRPCMessage): boolean {
    if ("method" in message) {
      if (message.method !== "notifications/progress" || "id" in message) return false;
      const token = message.params?.progressToken;
      if (!ours(token)) return false;
      this.pending.get(token)?.onProgress?.(message.params as Record<string, unknown>);
      return true;
    }
    const id: RequestId | null | undefined = message.id;
    if (!ours(id)) return false;
    const handlers = this.pending.get(id);
    this.pending.delete(id);
    if ("result" in message) handlers?.onResult(message.result as Record<string, unknown>);
    else if ("error" in message) handlers?.onError(message.error as ErrorBody);
    return true;
  }

  private fail(message: string): void {
    this.open = false;
    const all = [...this.pending.values()];
    this.pending.clear();
    for (const h of all) h.onError({ code: CONNECTION_CLOSED, message });
  }
}
