// One MCP session of a client; every session shares the gateway's server connections.

import { Server } from "@modelcontextprotocol/sdk/server/index.js";
import {
  CallToolRequestSchema,
  CompleteRequestSchema,
  GetPromptRequestSchema,
  ListPromptsRequestSchema,
  ListResourcesRequestSchema,
  ListResourceTemplatesRequestSchema,
  ListToolsRequestSchema,
  ReadResourceRequestSchema,
} from "@modelcontextprotocol/sdk/types.js";
import type { Transport } from "@modelcontextprotocol/sdk/shared/transport.js";
import type { JSONRPCMessage, JSONRPCRequest } from "@modelcontextprotocol/sdk/types.js";
import { SETTLE_WAIT_MS, type Gateway, type ListKind } from "./gateway.js";
import { INVALID_REQUEST, isRequestId, type RequestId } from "./jsonrpc.js";
import type { Params, Relay } from "./relay.js";
import { errorText, log } from "./log.js";
import { REFUSED, isSelf, selfCapability } from "./self.js";
import { VERSION } from "./version.js";

function createServer(gateway: Gateway): Server {
  const server = new Server(
    { name: "ambrin-gateway", version: VERSION },
    {
      capabilities: {
        tools: { listChanged: true },
        resources: { listChanged: true },
        prompts: { listChanged: true },
        completions: {},
        experimental: selfCapability,
      },
    },
  );

  // A session is told of a change of a list once, and again only after it has listed anew: a
  // client that lists on every notice would otherwise list once per server while many start.
  const told = new Set<ListKind>();
  const listed = async <K extends keyof Gateway["catalog"]>(kind: K) => {
    await gateway.whenSettled(SETTLE_WAIT_MS);
    told.delete(kind === "templates" ? "resources" : (kind as ListKind));
    return gateway.catalog[kind];
  };
  server.setRequestHandler(ListToolsRequestSchema, async () => {
    const m = await listed("tools");
    return { tools: m.items, _meta: { routes: m.routes } };
  });
  server.setRequestHandler(ListPromptsRequestSchema, async () => {
    const m = await listed("prompts");
    return { prompts: m.items, _meta: { routes: m.routes } };
  });
  server.setRequestHandler(ListResourcesRequestSchema, async () => {
    const m = await listed("resources");
    return { resources: m.items, _meta: { routes: m.routes } };
  });
  server.setRequestHandler(ListResourceTemplatesRequestSchema, async () => {
    const m = await listed("templates");
    return { resourceTemplates: m.items, _meta: { routes: m.routes } };
  });
  server.setRequestHandler(CallToolRequestSchema, (req, extra) => gateway.callTool(req.params, extra));
  server.setRequestHandler(GetPromptRequestSchema, (req, extra) => gateway.getPrompt(req.params, extra));
  server.setRequestHandler(ReadResourceRequestSchema, (req, extra) => gateway.readResource(req.params, extra));
  server.setRequestHandler(CompleteRequestSchema, (req, extra) => gateway.complete(req.params, extra));

  let initialized = false;
  server.oninitialized = () => {
    initialized = true;
  };
  const notify: Record<ListKind, () => Promise<void>> = {
    tools: () => server.sendToolListChanged(),
    prompts: () => server.sendPromptListChanged(),
    resources: () => server.sendResourceListChanged(),
  };
  const unsubscribe = gateway.subscribe((kinds) => {
    if (!initialized) return;
    for (const k of kinds) {
      if (told.has(k)) continue;
      told.add(k);
      notify[k]().catch((e: unknown) => log("warn", `notification failed: ${errorText(e)}`));
    }
  });
  server.onclose = unsubscribe;
  return server;
}

// Tool calls, the bulk of the traffic, go straight from the session's connection to the
// server's, past both protocol layers. Anything else, and a call whose tool is not (yet) known,
// takes the ordinary way through the session's Server.
function relayToolCalls(transport: Transport, gateway: Gateway): () => void {
  const inflight = new Map<RequestId, { relay: Relay; id: string }>();
  const reply = (message: JSONRPCMessage) => void transport.send(message).catch(() => undefined);

  const call = (request: JSONRPCRequest): boolean => {
    const params = request.params as Params | undefined;
    const route = typeof params?.name === "string" ? gateway.toolRoute(params.name) : undefined;
    if (!params || !route) return false;
    const token = params._meta?.progressToken;
    let done = false;
    const finish = (answer: JSONRPCMessage) => {
      done = true;
      inflight.delete(request.id);
      reply(answer);
    };
    const id = route.relay.send("tools/call", { ...params, name: route.original }, {
      onResult: (result) => finish({ jsonrpc: "2.0", id: request.id, result }),
      onError: (error) => finish({ jsonrpc: "2.0", id: request.id, error }),
      onProgress:
        token === undefined
          ? undefined
          : (p) => reply({ jsonrpc: "2.0", method: "notifications/progress", params: { ...p, progressToken: token } } as JSONRPCMessage),
    });
    if (!done) inflight.set(request.id, { relay: route.relay, id });
    return true;
  };

  const cancel = (params: Record<string, unknown> | undefined): boolean => {
    const requestId = params?.requestId;
    const call = isRequestId(requestId) ? inflight.get(requestId) : undefined;
    if (!call || !isRequestId(requestId)) return false;
    inflight.delete(requestId);
    call.relay.cancel(call.id, typeof params?.reason === "string" ? params.reason : undefined);
    return true;
  };

  const deliver = transport.onmessage;
  transport.onmessage = (message, extra) => {
    if ("method" in message) {
      if ("id" in message ? message.method === "tools/call" && call(message) : message.method === "notifications/cancelled" && cancel(message.params)) {
        return;
      }
    }
    deliver?.(message, extra);
  };
  return () => {
    for (const { relay, id } of inflight.values()) relay.cancel(id, "session closed");
    inflight.clear();
  };
}

// The handshake of this gateway's own connection to itself is answered with an error that carries
// its mark, which its server entry reports as the refusal it is.
function refuseSelf(transport: Transport): void {
  const deliver = transport.onmessage;
  transport.onmessage = (message, extra) => {
    if ("id" in message && "method" in message && message.method === "initialize" && isSelf(message.params?.capabilities)) {
      const error = { code: INVALID_REQUEST, message: REFUSED, data: selfCapability };
      void transport.send({ jsonrpc: "2.0", id: message.id, error }).catch(() => undefined);
      return;
    }
    deliver?.(message, extra);
  };
}

// Serves one client connection until it closes.
export async function openSession(gateway: Gateway, transport: Transport, onClose?: () => void): Promise<Server> {
  const server = createServer(gateway);
  const unsubscribe = server.onclose;
  let release = () => {};
  server.onclose = () => {
    unsubscribe?.();
    release();
    onClose?.();
  };
  await server.connect(transport);
  release = relayToolCalls(transport, gateway);
  refuseSelf(transport);
  return server;
}
