// The aggregate: every configured server, their merged lists, and forwarding to the owner.

import type { RequestHandlerExtra } from "@modelcontextprotocol/sdk/shared/protocol.js";
import { UriTemplate } from "@modelcontextprotocol/sdk/shared/uriTemplate.js";
import type { CompleteRequest, Result, ServerNotification, ServerRequest } from "@modelcontextprotocol/sdk/types.js";
import { CLASH_SEPARATOR, type Owner } from "./catalog.js";
import type { ServerEntry } from "./config.js";
import { MergedLists, type Catalog, type ListKind } from "./merged-lists.js";
import type { Params, Relay } from "./relay.js";
import { Upstream, type Status } from "./upstream.js";

export type { ListKind } from "./merged-lists.js";
export type Extra = RequestHandlerExtra<ServerRequest, ServerNotification>;

// How long a request waits for servers that are still starting.
export const SETTLE_WAIT_MS = 10_000;

// The protocol library's types module holds all its message schemas, a good part of the gateway's
// memory: it is loaded with the first request that needs an error from it (sessions load it
// anyway), not at start.
async function requestError(code: "InvalidParams" | "InternalError", message: string): Promise<Error> {
  const { ErrorCode, McpError } = await import("@modelcontextprotocol/sdk/types.js");
  return new McpError(ErrorCode[code], message);
}

export class Gateway {
  readonly upstreams: Upstream[];
  private readonly merged: MergedLists;
  // Each server's status as last reported, and how many of them are still connecting.
  private readonly reported: Status[];
  private connecting: number;
  private closing = false;
  private readonly listeners = new Set<(kinds: ListKind[]) => void>();
  private readonly settleWaiters = new Set<() => void>();

  constructor(entries: readonly ServerEntry[]) {
    this.upstreams = entries.map((e, i) => new Upstream(e, () => this.changed(i)));
    this.merged = new MergedLists(this.upstreams.map((u) => u.id));
    this.reported = this.upstreams.map((u) => u.status);
    this.connecting = this.reported.filter((s) => s === "connecting").length;
  }

  get catalog(): Catalog {
    return this.merged.catalog;
  }

  // Entries of the wrong shape are reported at once. The others start one per turn of the event
  // loop, so that starting many of them leaves room for requests and for the answers of those
  // already started.
  start(): void {
    const later: Upstream[] = [];
    for (const u of this.upstreams) {
      if (u.entry.kind === "invalid") void u.start();
      else later.push(u);
    }
    void this.startInTurns(later);
  }

  private async startInTurns(upstreams: readonly Upstream[]): Promise<void> {
    for (const u of upstreams) {
      if (this.closing) return;
      void u.start();
      await new Promise((resolve) => setImmediate(resolve));
    }
  }

  async close(): Promise<void> {
    this.closing = true;
    await Promise.all(this.upstreams.map((u) => u.close()));
  }

  statuses(): { id: string; status: Status }[] {
    return this.upstreams.map((u) => ({ id: u.id, status: u.status }));
  }

  subscribe(listener: (kinds: ListKind[]) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // Lists asked for while servers are still starting wait for them, up to a bound.
  whenSettled(timeoutMs: number): Promise<void> {
    if (this.connecting === 0) return Promise.resolve();
    return new Promise((resolve) => {
      const done = () => {
        clearTimeout(timer);
        this.settleWaiters.delete(done);
        resolve();
      };
      const timer = setTimeout(done, timeoutMs);
      this.settleWaiters.add(done);
    });
  }

  async callTool(params: Params & { name: string }, extra: Extra): Promise<Result> {
    const owner = await this.settledLookup(() => this.catalog.tools.owners.get(params.name));
    if (!owner) throw await requestError("InvalidParams", `Unknown tool: ${params.name}`);
    return this.forward(owner.source, "tools/call", { ...params, name: owner.original }, extra);
  }

  async getPrompt(params: Params & { name: string }, extra: Extra): Promise<Result> {
    const owner = await this.settledLookup(() => this.catalog.prompts.owners.get(params.name));
    if (!owner) throw await requestError("InvalidParams", `Unknown prompt: ${params.name}`);
    return this.forward(owner.source, "prompts/get", { ...params, name: owner.original }, extra);
  }

  async readResource(params: Params & { uri: string }, extra: Extra): Promise<Result> {
    const owner = await this.settledLookup(() => this.resourceOwner(params.uri));
    if (owner) return this.forward(owner.source, "resources/read", { ...params, uri: owner.original }, extra);
    // A URI that no list names may still be readable (servers need not list every resource).
    const candidates = this.upstreams
      .map((u, i) => ({ u, i }))
      .filter(({ u }) => u.status === "running" && u.client?.getServerCapabilities()?.resources);
    let first: unknown;
    for (const [n, { i }] of candidates.entries()) {
      try {
        return await this.forward(i, "resources/read", params, extra);
      } catch (e) {
        if (n === 0) first = e;
      }
    }
    throw candidates.length > 0 ? first : await requestError("InvalidParams", `Unknown resource: ${params.uri}`);
  }

  async complete(params: CompleteRequest["params"], extra: Extra): Promise<Result> {
    const ref = params.ref;
    const owner =
      ref.type === "ref/prompt" ? this.catalog.prompts.owners.get(ref.name)
      : this.catalog.templates.owners.get(ref.uri) ?? this.catalog.resources.owners.get(ref.uri);
    const none = { completion: { values: [], hasMore: false } };
    if (!owner || !this.upstreams[owner.source]?.client?.getServerCapabilities()?.completions) return none;
    const renamed = ref.type === "ref/prompt" ? { ...ref, name: owner.original } : { ...ref, uri: owner.original };
    return this.forward(owner.source, "completion/complete", { ...params, ref: renamed }, extra);
  }

  // A name may belong to a server that is still starting: look again once the servers have settled.
  private async settledLookup(lookup: () => Owner | undefined): Promise<Owner | undefined> {
    const found = lookup();
    if (found) return found;
    await this.whenSettled(SETTLE_WAIT_MS);
    return lookup();
  }

  private resourceOwner(uri: string): Owner | undefined {
    const listed = this.catalog.resources.owners.get(uri);
    if (listed) return listed;
    for (const item of this.catalog.templates.items) {
      const owner = this.catalog.templates.owners.get(item.uriTemplate)!;
      const u = this.upstreams[owner.source]!;
      // A clash-renamed template expands to "<id>__<uri>"; its server knows the URI without the prefix.
      const prefix = owner.original === item.uriTemplate ? "" : `${u.id}${CLASH_SEPARATOR}`;
      if (!uri.startsWith(prefix)) continue;
      const rest = uri.slice(prefix.length);
      if (new UriTemplate(owner.original).match(rest)) return { source: owner.source, original: rest };
    }
    return undefined;
  }

  // Where a tool call goes, when its server is up: the relay to it and the name it knows the tool by.
  toolRoute(name: string): { relay: Relay; original: string } | undefined {
    const owner = this.catalog.tools.owners.get(name);
    const upstream = owner && this.upstreams[owner.source];
    if (!owner || upstream?.status !== "running" || !upstream.relay) return undefined;
    return { relay: upstream.relay, original: owner.original };
  }

  private async forward(source: number, method: string, params: Params, extra: Extra): Promise<Result> {
    const upstream = this.upstreams[source]!;
    const relay = upstream.relay;
    if (upstream.status !== "running" || !relay) {
      throw await requestError("InternalError", `Server ${upstream.id} is not running`);
    }
    const token = params._meta?.progressToken as string | number | undefined;
    return new Promise((resolve, reject) => {
      const id = relay.send(method, params, {
        onResult: resolve,
        // Passed on as the server gave it: code, message and data.
        onError: (e) => reject(Object.assign(new Error(e.message), { code: e.code, data: e.data })),
        onProgress:
          token === undefined
            ? undefined
            : (p) =>
                void extra
                  .sendNotification({ method: "notifications/progress", params: { ...p, progressToken: token } } as ServerNotification)
                  .catch(() => undefined),
      });
      const abort = () => {
        relay.cancel(id, String(extra.signal.reason ?? ""));
        reject(new Error("cancelled"));
      };
      extra.signal.addEventListener("abort", abort, { once: true });
    });
  }

  // Work in proportion to what changed: the lists of the one server, not the merged lists.
  private changed(source: number): void {
    const upstream = this.upstreams[source]!;
    if (this.reported[source] === "connecting" && upstream.status !== "connecting") this.connecting--;
    this.reported[source] = upstream.status;
    const kinds = this.merged.update(source, upstream.status === "running" ? upstream.lists : undefined);
    if (kinds.length > 0) for (const l of this.listeners) l(kinds);
    if (this.connecting === 0) for (const w of [...this.settleWaiters]) w();
  }
}
