import type { Resource } from "@modelcontextprotocol/sdk/types.js";
import { MarkdownDescription } from "../markdown/markdown-description";
import { DetailsHeading, ItemBrowser } from "./item-browser";
import type { ResourcesResult } from "./listing";
import { ResourceContent } from "./resource-content";

function ResourceDetails({ resource, serverId }: { resource: Resource; serverId?: string }) {
  return (
    <div className="flex flex-col gap-2">
      <DetailsHeading serverId={serverId} name={resource.name} />
      <p className="flex items-center gap-1 text-xs">
        <span>{resource.mimeType}</span>
        <span aria-hidden>•</span>
        <span>{resource.uri}</span>
      </p>
      <MarkdownDescription description={resource.description} />
      <ResourceContent uri={resource.uri} />
    </div>
  );
}

export function ResourcesTab({ result }: { result?: ResourcesResult }) {
  return (
    <ItemBrowser
      items={result?.resources}
      routes={result?.routes}
      routeKey={(resource) => resource.uri}
      details={(resource, serverId) => <ResourceDetails resource={resource} serverId={serverId} />}
    />
  );
}
