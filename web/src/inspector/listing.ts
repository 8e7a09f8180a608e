import type { Resource, Tool } from "@modelcontextprotocol/sdk/types.js";
import { connectInspector, type InspectorConnection } from "./connect-inspector";

// Which server provides an item: tool name or resource uri to server id.
export type Routes = Record<string, string>;

export interface ToolsResult {
  tools: Tool[];
  routes: Routes;
}

export interface ResourcesResult {
  resources: Resource[];
  routes: Routes;
}

const LOADING_LIMIT_MS = 20000;

// The gateway names each item's server in `_meta.routes` of a list result.
export function routesOf(result: { _meta?: Record<string, unknown> }): Routes {
  const routes = result._meta?.routes;
  return routes && typeof routes === "object" ? (routes as Routes) : {};
}

export interface ListingTarget {
  setTools(result: ToolsResult): void;
  setResources(result: ResourcesResult): void;
  endLoading(): void;
  // The page's open connection, closed by the page when it is left mid-listing.
  open: { current?: InspectorConnection };
}

// Lists tools and then resources over one connection. Only the first page of each
// list is read. A failure goes to the console and leaves the unread results as they were.
export async function listToolsAndResources(target: ListingTarget): Promise<void> {
  const timer = setTimeout(() => target.endLoading(), LOADING_LIMIT_MS);
  let connection: InspectorConnection | undefined;
  try {
    connection = await connectInspector();
    target.open.current = connection;
    const tools = await connection.client.listTools();
    target.setTools({ tools: tools.tools, routes: routesOf(tools) });
    const resources = await connection.client.listResources();
    target.setResources({ resources: resources.resources, routes: routesOf(resources) });
    clearTimeout(timer);
  } catch (error) {
    console.error(error);
  } finally {
    target.endLoading();
    if (connection) {
      if (target.open.current === connection) target.open.current = undefined;
      await connection.close().catch(console.error);
    }
  }
}

// Reads one resource over a connection of its own; answers the first of its contents.
export async function readResourceContent(uri: string): Promise<unknown> {
  const connection = await connectInspector();
  try {
    const result = await connection.client.readResource({ uri });
    return result.contents[0];
  } finally {
    await connection.close().catch(console.error);
  }
}
