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
const REQUEST_TIMEOUT = -32001;
const ID_PREFIX = "gateway-";

// How long a server may take to answer; every progress notification starts the wait anew. Long
// enough for slow tools, short enough that a server that never answers does not hold a client
// for good. GATEWAY_REQUEST_TIMEOUT_MS sets another bound.
const DEFAULT_REQUEST_TIMEOUT_MS = 10 * 60_000;
// The longest a timer waits (about 24.8 days); a longer one would fire at once.
const LONGEST_TIMEOUT_MS = 2 ** 31 - 1;

function requestTimeoutMs(env: NodeJS.ProcessEnv): number {
  const value = Number(env.GATEWAY_REQUEST_TIMEOUT_MS);
  return Number.isInteger(value) && value > 0 ? Math.min(value, LONGEST_TIMEOUT_MS) : DEFAULT_REQUEST_TIMEOUT_MS;
}

interface Pending {
  handlers: Handlers;
  timer: NodeJS.Timeout;
}

const ours = (id: unknown): id is string => typeof id === "string" && id.startsWith(ID_PREFIX);

export class Relay {
  private next = 0;
  private readonly pending = new Map<string, Pending>();
  private open = true;

  constructor(
    private readonly transport: Transport,
    private readonly timeoutMs = requestTimeoutMs(process.env),
  ) {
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
    const timer = setTimeout(() => this.expire(id), this.timeoutMs).unref();
    this.pending.set(id, { handlers, timer });
    this.transport.send({ jsonrpc: "2.0", id, method, params: out }).catch((e: unknown) => {
      this.settle(id)?.onError({ code: CONNECTION_CLOSED, message: String(e) });
    });
    return id;
  }

  cancel(id: string, reason?: string): void {
    if (!this.settle(id)) return;
    const params = reason === undefined ? { requestId: id } : { requestId: id, reason };
    this.transport.send({ jsonrpc: "2.0", method: "notifications/cancelled", params }).catch(() => undefined);
  }

  // The server is told to stop, as for a caller's cancellation, and the caller gets an error.
  private expire(id: string): void {
    const handlers = this.pending.get(id)?.handlers;
    if (!handlers) return;
    this.cancel(id, "Request timed out");
    handlers.onError({ code: REQUEST_TIMEOUT, message: "Request timed out", data: { timeout: this.timeoutMs } });
  }

  // Takes a request off the pending ones; its handlers, or undefined when it was not pending.
  private settle(id: string): Handlers | undefined {
    const entry = this.pending.get(id);
    if (!entry) return undefined;
    clearTimeout(entry.timer);
    this.pending.delete(id);
    return entry.handlers;
  }

  // Everything under our ids is ours, also what comes late for a cancelled request.
  private take(message: JSONRPCMessage): boolean {
    if ("method" in message) {
      if (message.method !== "notifications/progress" || "id" in message) return false;
      const token = message.params?.progressToken;
      if (!ours(token)) return false;
      const entry = this.pending.get(token);
      entry?.timer.refresh();
      entry?.handlers.onProgress?.(message.params as Record<string, unknown>);
      return true;
    }
    const id: RequestId | null | undefined = message.id;
    if (!ours(id)) return false;
    const handlers = this.settle(id);
    if ("result" in message) handlers?.onResult(message.result as Record<string, unknown>);
    else if ("error" in message) handlers?.onError(message.error as ErrorBody);
    return true;
  }

  private fail(message: string): void {
    this.open = false;
    const all = [...this.pending.values()];
    this.pending.clear();
    for (const { handlers, timer } of all) {
      clearTimeout(timer);
      handlers.onError({ code: CONNECTION_CLOSED, message });
    }
  }
}
