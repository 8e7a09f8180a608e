import type { Tool } from "@modelcontextprotocol/sdk/types.js";
import { MarkdownDescription } from "../markdown/markdown-description";
import { DetailsHeading, ItemBrowser } from "./item-browser";
import type { ToolsResult } from "./listing";
import { ToolArguments, type SchemaProperty } from "./tool-arguments";

function ToolDetails({ tool, serverId }: { tool: Tool; serverId?: string }) {
  return (
    <div className="flex flex-col gap-2">
      <DetailsHeading serverId={serverId} name={tool.name} />
      <MarkdownDescription description={tool.description} />
      <ToolArguments properties={tool.inputSchema.properties as Record<string, SchemaProperty> | undefined} />
    </div>
  );
}

export function ToolsTab({ result }: { result?: ToolsResult }) {
  return (
    <ItemBrowser
      items={result?.tools}
      routes={result?.routes}
      routeKey={(tool) => tool.name}
      details={(tool, serverId) => <ToolDetails tool={tool} serverId={serverId} />}
    />
  );
}
