// The aggregate: every configured server, their merged lists, and forwarding to the owner.

import type { RequestHandlerExtra } from "@modelcontextprotocol/sdk/shared/protocol.js";
import { UriTemplate } from "@modelcontextprotocol/sdk/shared/uriTemplate.js";
import {
  ErrorCode,
  McpError,
  type CompleteRequest,
  type Prompt,
  type Resource,
  type ResourceTemplate,
  type Result,
  type ServerNotification,
  type ServerRequest,
  type Tool,
} from "@modelcontextprotocol/sdk/types.js";
import { CLASH_SEPARATOR, merge, type Merged, type Owner } from "./catalog.js";
import type { ServerEntry } from "./config.js";
import type { Params, Relay } from "./relay.js";
import { Upstream, type Status } from "./upstream.js";

export type ListKind = "tools" | "prompts" | "resources";
export type Extra = RequestHandlerExtra<ServerRequest, ServerNotification>;

// How long a request waits for servers that are still starting.
export const SETTLE_WAIT_MS = 10_000;

interface Catalog {
  tools: Merged<Tool>;
  prompts: Merged<Prompt>;
  resources: Merged<Resource>;
  templates: Merged<ResourceTemplate>;
}

export class Gateway {
  readonly upstreams: Upstream[];
  catalog: Catalog;
  private readonly listeners = new Set<(kinds: ListKind[]) => void>();
  private readonly settleWaiters = new Set<() => void>();

  constructor(entries: readonly ServerEntry[]) {
    this.upstreams = entries.map((e) => new Upstream(e, () => this.changed()));
    this.catalog = this.build();
  }

  start(): void {
    for (const u of this.upstreams) void u.start();
  }

  async close(): Promise<void> {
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
    if (!this.upstreams.some((u) => u.status === "connecting")) return Promise.resolve();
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
    if (!owner) throw new McpError(ErrorCode.InvalidParams, `Unknown tool: ${params.name}`);
    return this.forward(owner.source, "tools/call", { ...params, name: owner.original }, extra);
  }

  async getPrompt(params: Params & { name: string }, extra: Extra): Promise<Result> {
    const owner = await this.settledLookup(() => this.catalog.prompts.owners.get(params.name));
    if (!owner) throw new McpError(ErrorCode.InvalidParams, `Unknown prompt: ${params.name}`);
    return this.forward(owner.source, "prompts/get", { ...params, name: owner.original }, extra);
  }

  async readResource(params: Params & { uri: string }, extra: Extra): Promise<Result> {
    const owner = await this.settledLookup(() => this.resourceOwner(params.uri));
    if (owner) return this.forward(owner.source, "resources/read", { ...params, uri: owner.original }, extra);
    // A URI that no list names may still be readable (servers need not list every resource).
    const candidates = this.upstreams
      .map((u, i) => ({ u, i }))
      .filter(({ u }) => u.status === "running" && u.client?.getServerCapabilities()?.resources);
    let first: unknown = new McpError(ErrorCode.InvalidParams, `Unknown resource: ${params.uri}`);
    for (const [n, { i }] of candidates.entries()) {
      try {
        return await this.forward(i, "resources/read", params, extra);
      } catch (e) {
        if (n === 0) first = e;
      }
    }
    throw first;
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

  private forward(source: number, method: string, params: Params, extra: Extra): Promise<Result> {
    const upstream = this.upstreams[source]!;
    const relay = upstream.relay;
    if (upstream.status !== "running" || !relay) {
      throw new McpError(ErrorCode.InternalError, `Server ${upstream.id} is not running`);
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

  private build(): Catalog {
    const running = this.upstreams.map((u) => (u.status === "running" ? u.lists : undefined));
    const sources = <T>(pick: (l: Upstream["lists"]) => T[]) =>
      this.upstreams.map((u, i) => ({ id: u.id, items: running[i] ? pick(running[i]) : [] }));
    return {
      tools: merge(sources((l) => l.tools), (t) => t.name, (t, name) => ({ ...t, name })),
      prompts: merge(sources((l) => l.prompts), (p) => p.name, (p, name) => ({ ...p, name })),
      resources: merge(sources((l) => l.resources), (r) => r.uri, (r, uri) => ({ ...r, uri })),
      templates: merge(sources((l) => l.templates), (t) => t.uriTemplate, (t, uriTemplate) => ({ ...t, uriTemplate })),
    };
  }

  private changed(): void {
    const before = this.catalog;
    this.catalog = this.build();
    const differs = (a: Merged<unknown>, b: Merged<unknown>) => JSON.stringify(a.items) !== JSON.stringify(b.items);
    const kinds: ListKind[] = [];
    if (differs(before.tools, this.catalog.tools)) kinds.push("tools");
    if (differs(before.prompts, this.catalog.prompts)) kinds.push("prompts");
    if (differs(before.resources, this.catalog.resources) || differs(before.templates, this.catalog.templates)) {
      kinds.push("resources");
    }
    if (kinds.length > 0) for (const l of this.listeners) l(kinds);
    if (!this.upstreams.some((u) => u.status === "connecting")) for (const w of [...this.settleWaiters]) w();
  }
}
