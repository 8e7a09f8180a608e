import { useParams, useSearch } from "@tanstack/react-router";
import { RefreshCw, Search } from "lucide-react";
import { useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { currentCatalogue } from "../catalogue/catalogue";
import { IconInput } from "../components/ui/icon-input";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../components/ui/tabs";
import type { InstalledServer, StatusMap } from "../data/records";
import { installedServers, type StoredServers } from "../data/stores";
import { ManualConfigDialog } from "../manual-servers/manual-config-dialog";
import { ManualServerList } from "../manual-servers/manual-server-list";
import type { ServerListTab } from "../shell/router";
import { ServerList } from "./server-list";
import { buildRows, keepUnchangedRows, searchRows } from "./server-rows";

interface ServersPaneProps {
  // The stored servers as read for the page's first drawing, if it had them.
  firstStored?: StoredServers;
  semaphore: string;
  serversState: StatusMap;
  onInstall: (row: InstalledServer) => void;
  onUninstall: (row: InstalledServer) => void;
  children: ReactNode;
}

// The server list beside the server page's detail area. Its search text, tab and rows
// live as long as the server page, across moves between servers.
export function ServersPane({ firstStored, semaphore, serversState, onInstall, onUninstall, children }: ServersPaneProps) {
  const { serverId } = useParams({ from: "/servers/$serverId" });
  const startTab = useSearch({ from: "/servers/$serverId", select: (search) => search.t });
  const [tab, setTab] = useState<ServerListTab>(() => startTab ?? "available");
  const [searchText, setSearchText] = useState("");
  const [rows, setRows] = useState<InstalledServer[]>(() => (firstStored ? buildRows(firstStored, currentCatalogue()) : []));
  const [addOpen, setAddOpen] = useState(false);

  const readRows = useCallback(() => {
    installedServers.entries().then((entries) => {
      const read = buildRows(entries, currentCatalogue());
      setRows((previous) => keepUnchangedRows(previous, read));
    }, console.error);
  }, []);

  useEffect(readRows, [readRows, semaphore, serversState]);

  const install = useCallback(
    (row: InstalledServer) => {
      onInstall(row);
      readRows();
    },
    [onInstall, readRows],
  );
  const uninstall = useCallback(
    (row: InstalledServer) => {
      onUninstall(row);
      readRows();
    },
    [onUninstall, readRows],
  );
  const found = useMemo(() => searchRows(rows, searchText), [rows, searchText]);
  const installed = useMemo(() => rows.filter((row) => row.installed), [rows]);
  const manualServers = useMemo(() => <ManualServerList serversState={serversState} />, [serversState]);
  const list = (servers: InstalledServer[], { header, search }: { header?: ReactNode; search?: string }) => (
    <ServerList
      servers={servers}
      serversState={serversState}
      activeServerId={serverId}
      onInstall={install}
      onUninstall={uninstall}
      header={header}
      search={search}
    />
  );

  return (
    <div className="flex h-full min-w-0 flex-1">
      {/* 40% of the whole window, not of the area beside the sidebar. */}
      <div data-testid="servers-pane" className="flex h-full w-[40vw] max-w-[350px] shrink-0 flex-col gap-2 px-2">
        <div className="flex items-center justify-between">
          <h2 className="text-lg font-semibold text-foreground">Servers</h2>
          <RefreshCw className="size-3.5" />
        </div>
        <IconInput
          startIcon={Search}
          placeholder="Search"
          spellCheck={false}
          className="bg-accent"
          onChange={(event) => {
            setTab("available");
            setSearchText(event.target.value);
          }}
        />
        <div className="text-xs">
          <p className="text-muted-foreground">Want to add MCP servers outside the marketplace?</p>
          <button
            type="button"
            className="text-primary underline"
            onClick={() => {
              setTab("installed");
              setAddOpen(true);
            }}
          >
            Configure Manually
          </button>
        </div>
        <Tabs value={tab} onValueChange={(value) => setTab(value as ServerListTab)}>
          <TabsList>
            <TabsTrigger value="available">Available</TabsTrigger>
            <TabsTrigger value="installed">Installed</TabsTrigger>
          </TabsList>
          <TabsContent value="available">{list(found, { search: searchText })}</TabsContent>
          <TabsContent value="installed">{list(installed, { header: manualServers })}</TabsContent>
        </Tabs>
        <ManualConfigDialog open={addOpen} onOpenChange={setAddOpen} />
      </div>
      {children}
    </div>
  );
}
