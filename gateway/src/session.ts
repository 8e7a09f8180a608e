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
import { SETTLE_WAIT_MS, type Gateway, type ListKind } from "./gateway.js";
import { errorText, log } from "./log.js";
import { VERSION } from "./version.js";

export function createSession(gateway: Gateway): Server {
  const server = new Server(
    { name: "ambrin-gateway", version: VERSION },
    {
      capabilities: {
        tools: { listChanged: true },
        resources: { listChanged: true },
        prompts: { listChanged: true },
        completions: {},
      },
    },
  );

  const listed = async <K extends keyof Gateway["catalog"]>(kind: K) => {
    await gateway.whenSettled(SETTLE_WAIT_MS);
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
    for (const k of kinds) notify[k]().catch((e: unknown) => log("warn", `notification failed: ${errorText(e)}`));
  });
  server.onclose = unsubscribe;
  return server;
}
