import { useEffect, useState } from "react";
import { onServersChanged } from "../data/servers-changed";
import type { Unlisten } from "../ipc/events";
import type { InspectorConnection } from "./connect-inspector";
import { listToolsAndResources, type ResourcesResult, type ToolsResult } from "./listing";

export interface InspectorListing {
  loading: boolean;
  tools?: ToolsResult;
  resources?: ResourcesResult;
}

// Lists when mounted and again on every change of the gateway's servers; the last
// answer to arrive wins, separately for tools and resources.
export function useInspectorListing(): InspectorListing {
  const [loading, setLoading] = useState(true);
  const [tools, setTools] = useState<ToolsResult>();
  const [resources, setResources] = useState<ResourcesResult>();

  useEffect(() => {
    let shown = true;
    let unlisten: Unlisten | undefined;
    const open: { current?: InspectorConnection } = {};
    const list = () =>
      void listToolsAndResources({ setTools, setResources, endLoading: () => setLoading(false), open });
    onServersChanged(list).then((stop) => (shown ? (unlisten = stop) : stop()), console.error);
    list();
    return () => {
      shown = false;
      unlisten?.();
      void open.current?.close().catch(console.error);
    };
  }, []);

  return { loading, tools, resources };
}
