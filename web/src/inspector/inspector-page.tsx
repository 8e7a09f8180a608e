import { Files, Hammer, LoaderCircle } from "lucide-react";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../components/ui/tabs";
import { ResourcesTab } from "./resources-tab";
import { ToolsTab } from "./tools-tab";
import { useInspectorListing } from "./use-inspector-listing";

const TAB = "inline-flex flex-none items-center gap-1.5 px-3 [&_svg]:size-4";

// What the running gateway offers: every tool and resource of its servers.
export function InspectorPage() {
  const { loading, tools, resources } = useInspectorListing();
  if (loading) {
    return (
      <div className="flex h-full items-center justify-center">
        <LoaderCircle className="size-6 animate-spin" aria-label="Loading" />
      </div>
    );
  }
  return (
    <Tabs defaultValue="tools" className="h-full">
      <TabsList className="w-fit">
        <TabsTrigger value="tools" className={TAB}>
          <Hammer />
          Tools
        </TabsTrigger>
        <TabsTrigger value="resources" className={TAB}>
          <Files />
          Resources
        </TabsTrigger>
      </TabsList>
      <TabsContent value="tools" className="mt-2">
        <ToolsTab result={tools} />
      </TabsContent>
      <TabsContent value="resources" className="mt-2">
        <ResourcesTab result={resources} />
      </TabsContent>
    </Tabs>
  );
}
