/// <reference types="node" />
import { Server } from "@modelcontextprotocol/sdk/server/index.js";
import { SSEServerTransport } from "@modelcontextprotocol/sdk/server/sse.js";
import {
  ListResourcesRequestSchema,
  ListToolsRequestSchema,
  ReadResourceRequestSchema,
  type ReadResourceResult,
  type Resource,
  type Tool,
} from "@modelcontextprotocol/sdk/types.js";
import { createServer, type IncomingMessage, type Server as HttpServer, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { vi } from "vitest";
import { INSPECTOR_SSE_URL } from "../inspector/connect-inspector";

type Answer<T> = T | Error | Promise<T>;

// What the gateway stand-in answers; tests change it between listings.
export interface GatewayOffer {
  tools: Answer<{ tools: Tool[]; _meta?: Record<string, unknown> }>;
  resources: Answer<{ resources: Resource[]; _meta?: Record<string, unknown> }>;
  read: (uri: string) => Answer<ReadResourceResult>;
}

async function answer<T>(value: Answer<T>): Promise<T> {
  const settled = await value;
  if (settled instanceof Error) throw settled;
  return settled;
}

// A real MCP server on the SSE transport at 127.0.0.1, standing in for the gateway.
// The page's fixed gateway address is redirected to it through a fetch wrapper.
export class McpSseServer {
  offer: GatewayOffer = {
    tools: { tools: [] },
    resources: { resources: [] },
    read: () => ({ contents: [] }),
  };
  // When false, messages are accepted and never answered, not even `initialize`.
  answering = true;
  readonly requests: { method: string; params?: unknown }[] = [];
  connections = 0;
  openStreams = 0;
  readonly #sessions = new Map<string, SSEServerTransport>();
  readonly #http: HttpServer;
  #origin = "";

  constructor() {
    this.#http = createServer((request, response) => void this.#handle(request, response));
  }

  async start(): Promise<this> {
    await new Promise<void>((resolve) => this.#http.listen(0, "127.0.0.1", resolve));
    this.#origin = `http://127.0.0.1:${(this.#http.address() as AddressInfo).port}`;
    const realFetch = globalThis.fetch;
    const gateway = new URL(INSPECTOR_SSE_URL).origin;
    vi.stubGlobal("fetch", (input: string | URL | Request, init?: RequestInit) =>
      realFetch(String(input instanceof Request ? input.url : input).replace(gateway, this.#origin), init),
    );
    return this;
  }

  async stop(): Promise<void> {
    for (const transport of this.#sessions.values()) await transport.close();
    this.#http.closeAllConnections();
    await new Promise((resolve) => this.#http.close(resolve));
  }

  methods(): string[] {
    return this.requests.map((request) => request.method);
  }

  #server(): Server {
    const server = new Server({ name: "gateway", version: "1.0.0" }, { capabilities: { tools: {}, resources: {} } });
    server.setRequestHandler(ListToolsRequestSchema, async () => {
      this.requests.push({ method: "tools/list" });
      return answer(this.offer.tools);
    });
    server.setRequestHandler(ListResourcesRequestSchema, async () => {
      this.requests.push({ method: "resources/list" });
      return answer(this.offer.resources);
    });
    server.setRequestHandler(ReadResourceRequestSchema, async (request) => {
      this.requests.push({ method: "resources/read", params: request.params });
      return answer(this.offer.read(request.params.uri));
    });
    return server;
  }

  async #handle(request: IncomingMessage, response: ServerResponse) {
    const url = new URL(request.url ?? "/", this.#origin);
    if (request.method === "GET" && url.pathname === "/sse") {
      const transport = new SSEServerTransport("/messages", response);
      this.#sessions.set(transport.sessionId, transport);
      this.connections += 1;
      this.openStreams += 1;
      response.on("close", () => {
        this.openStreams -= 1;
        this.#sessions.delete(transport.sessionId);
      });
      await this.#server().connect(transport);
      return;
    }
    const transport = this.#sessions.get(url.searchParams.get("sessionId") ?? "");
    if (request.method === "POST" && url.pathname === "/messages" && transport) {
      if (!this.answering) {
        request.resume();
        response.writeHead(202).end();
        return;
      }
      await transport.handlePostMessage(request, response);
      return;
    }
    response.writeHead(404).end();
  }
}
