import { Files, Hammer, LoaderCircle } from "lucide-react";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../components/ui/tabs";
import { ResourcesTab } from "./resources-tab";
import { ToolsTab } from "./tools-tab";
import { useInspectorListing } from "./use-inspector-listing";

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
      <TabsList>
        <TabsTrigger value="tools">
          <Hammer />
          Tools
        </TabsTrigger>
        <TabsTrigger value="resources">
          <Files />
          Resources
        </TabsTrigger>
      </TabsList>
      <TabsContent value="tools">
        <ToolsTab result={tools} />
      </TabsContent>
      <TabsContent value="resources">
        <ResourcesTab result={resources} />
      </TabsContent>
    </Tabs>
  );
}
