// One configured server: its connection as an MCP client, its state and the lists it offers.

import type { Client } from "@modelcontextprotocol/sdk/client/index.js";
import type { Transport } from "@modelcontextprotocol/sdk/shared/transport.js";
import { childEnv } from "./child-env.js";
import { ChildTransport } from "./child-transport.js";
import type { ServerEntry, StdioEntry, UrlEntry } from "./config.js";
import { errorText, log } from "./log.js";
import { emptyLists, type Lists } from "./merged-lists.js";
import { clientLibrary, type ClientLibrary } from "./protocol-library.js";
import { Relay } from "./relay.js";
import { LeadsBack, cameBack, isRefusal, isSelf, selfCapability } from "./self.js";
import { VERSION } from "./version.js";

export type Status = "connecting" | "running" | "error";

// Servers started through npx may fetch their package first.
const INITIALIZE_TIMEOUT_MS = 120_000;
const MAX_PAGES = 1000;

interface Page<T> {
  items: T[];
  nextCursor?: string | undefined;
}

async function listAll<T>(page: (cursor?: string) => Promise<Page<T>>): Promise<T[]> {
  const all: T[] = [];
  let cursor: string | undefined;
  for (let n = 0; n < MAX_PAGES; n++) {
    const result = await page(cursor);
    all.push(...result.items);
    if (!result.nextCursor || result.nextCursor === cursor) break;
    cursor = result.nextCursor;
  }
  return all;
}

interface Connection {
  client: Client;
  transport: Transport;
}

export class Upstream {
  status: Status = "connecting";
  client: Client | undefined;
  relay: Relay | undefined;
  lists: Lists = emptyLists();
  private closing = false;
  private lostWhileStarting = false;

  constructor(
    readonly entry: ServerEntry,
    private readonly onChange: (upstream: Upstream) => void,
  ) {}

  get id(): string {
    return this.entry.id;
  }

  async start(): Promise<void> {
    const entry = this.entry;
    if (entry.kind === "invalid") {
      this.fail(`invalid entry: ${entry.reason}`);
      return;
    }
    try {
      const lib = await clientLibrary();
      if (this.closing) return;
      const { client, transport } = entry.kind === "stdio" ? await this.connectStdio(lib, entry) : await this.connectUrl(lib, entry);
      if (this.closing) {
        await client.close();
        return;
      }
      this.relay = new Relay(transport);
      this.watchLists(lib, client);
      await this.refreshAll();
      // A list change meanwhile may have shown this gateway's own items.
      if (this.status === "error") return;
      if (this.lostWhileStarting) throw new Error("connection closed");
      this.status = "running";
      const info = client.getServerVersion();
      log("info", `[${this.id}] running${info ? ` (${info.name} ${info.version})` : ""}`);
      this.onChange(this);
    } catch (e) {
      this.fail(e instanceof LeadsBack ? e.message : `failed to start: ${errorText(e)}`);
      await this.client?.close().catch(() => undefined);
    }
  }

  async close(): Promise<void> {
    this.closing = true;
    await this.client?.close().catch(() => undefined);
  }

  private newClient(lib: ClientLibrary): Client {
    const client = new lib.Client({ name: "ambrin-gateway", version: VERSION }, { capabilities: { experimental: selfCapability } });
    client.onclose = () => {
      if (this.client !== client || this.closing) return;
      if (this.status === "running") this.fail("connection closed");
      else this.lostWhileStarting = true;
    };
    client.onerror = (e) => log("warn", `[${this.id}] ${errorText(e)}`);
    return client;
  }

  private async connect(lib: ClientLibrary, transport: Transport): Promise<Connection> {
    const client = this.newClient(lib);
    // A child that ends before or while initializing closes the connection: connect() then
    // rejects, which start() reports.
    this.client = client;
    this.lostWhileStarting = false;
    try {
      await client.connect(transport, { timeout: INITIALIZE_TIMEOUT_MS });
    } catch (e) {
      throw isRefusal(e) ? new LeadsBack() : e;
    }
    if (isSelf(client.getServerCapabilities())) {
      await client.close().catch(() => undefined);
      throw new LeadsBack();
    }
    return { client, transport };
  }

  private connectStdio(lib: ClientLibrary, entry: StdioEntry): Promise<Connection> {
    // Arguments can carry API keys given as flags: only their count reaches the log.
    log("info", `[${this.id}] starting ${entry.command} with ${entry.args.length} argument(s)`);
    return this.connect(
      lib,
      new ChildTransport({
        command: entry.command,
        args: entry.args,
        env: childEnv(process.env, entry.env),
        onStderrLine: (line, dropped) => log("info", `[${this.id}] ${line}`, dropped),
        onStdoutNoise: (line) => log("warn", `[${this.id}] not a JSON-RPC message: ${line}`),
        onStdoutLong: (text) => log("warn", `[${this.id}] ${text}`),
      }),
    );
  }

  // Streamable HTTP first; a server that refuses it is reached over the older SSE transport.
  private async connectUrl(lib: ClientLibrary, entry: UrlEntry): Promise<Connection> {
    const requestInit = { headers: entry.headers };
    try {
      const c = await this.connect(lib, new lib.StreamableHTTPClientTransport(entry.url, { requestInit }));
      log("info", `[${this.id}] connected to ${entry.url.href} over Streamable HTTP`);
      return c;
    } catch (e) {
      if (e instanceof LeadsBack) throw e;
      log("info", `[${this.id}] Streamable HTTP failed (${errorText(e)}), trying SSE`);
      const failed = this.client;
      this.client = undefined;
      await failed?.close().catch(() => undefined);
    }
    const c = await this.connect(lib, new lib.SSEClientTransport(entry.url, { requestInit }));
    log("info", `[${this.id}] connected to ${entry.url.href} over SSE`);
    return c;
  }

  private fail(reason: string): void {
    if (this.status === "error") return;
    this.status = "error";
    this.lists = emptyLists();
    log("error", `[${this.id}] ${reason}`);
    this.onChange(this);
  }

  private watchLists({ types }: ClientLibrary, client: Client): void {
    const refresh = (what: keyof Lists | "resourcesAndTemplates") => () => {
      this.refresh(what)
        .then(() => this.onChange(this))
        .catch((e: unknown) => {
          if (!(e instanceof LeadsBack)) return log("warn", `[${this.id}] list refresh failed: ${errorText(e)}`);
          this.fail(e.message);
          void client.close().catch(() => undefined);
        });
    };
    client.setNotificationHandler(types.ToolListChangedNotificationSchema, refresh("tools"));
    client.setNotificationHandler(types.PromptListChangedNotificationSchema, refresh("prompts"));
    client.setNotificationHandler(types.ResourceListChangedNotificationSchema, refresh("resourcesAndTemplates"));
  }

  private async refreshAll(): Promise<void> {
    await Promise.all([this.refresh("tools"), this.refresh("prompts"), this.refresh("resourcesAndTemplates")]);
  }

  // A list that a server offers but fails to produce is logged and served as empty.
  private async refresh(what: keyof Lists | "resourcesAndTemplates"): Promise<void> {
    const client = this.client;
    const caps = client?.getServerCapabilities();
    if (!client || !caps) return;
    const guarded = async <T>(name: string, offered: unknown, fetch: (cursor?: string) => Promise<Page<T>>) => {
      if (!offered) return [];
      try {
        return await listAll(fetch);
      } catch (e) {
        log("warn", `[${this.id}] ${name}/list failed: ${errorText(e)}`);
        return [];
      }
    };
    const params = (cursor?: string) => (cursor ? { cursor } : undefined);
    let update: Partial<Lists>;
    if (what === "tools") {
      update = {
        tools: await guarded("tools", caps.tools, async (c) => {
          const r = await client.listTools(params(c));
          return { items: r.tools, nextCursor: r.nextCursor };
        }),
      };
    } else if (what === "prompts") {
      update = {
        prompts: await guarded("prompts", caps.prompts, async (c) => {
          const r = await client.listPrompts(params(c));
          return { items: r.prompts, nextCursor: r.nextCursor };
        }),
      };
    } else {
      const [resources, templates] = await Promise.all([
        guarded("resources", caps.resources, async (c) => {
          const r = await client.listResources(params(c));
          return { items: r.resources, nextCursor: r.nextCursor };
        }),
        guarded("resources/templates", caps.resources, async (c) => {
          const r = await client.listResourceTemplates(params(c));
          return { items: r.resourceTemplates, nextCursor: r.nextCursor };
        }),
      ]);
      update = { resources, templates };
    }
    // Items that this gateway listed: the server reaches this gateway again.
    if (Object.values(update).some((items) => items.some(cameBack))) throw new LeadsBack();
    // Lists that arrive after the server failed must not bring its items back.
    if (this.status !== "error") this.lists = { ...this.lists, ...update };
  }
}
