import { Link } from "@tanstack/react-router";
import { Check } from "lucide-react";
import { memo } from "react";
import { Button } from "../components/ui/button";
import { Separator } from "../components/ui/separator";
import type { InstalledServer, StatusMap } from "../data/records";
import { StatusDot } from "./status-dot";

export interface ServerListProps {
  servers: InstalledServer[];
  serversState: StatusMap;
  activeServerId?: string;
  onInstall: (row: InstalledServer) => void;
  onUninstall: (row: InstalledServer) => void;
}

// Rows of catalogue servers; each row opens its server's page, and its buttons, shown
// under the pointer, lie inside that link so the same click opens the page too.
export const ServerList = memo(function ServerList({ servers, serversState, activeServerId, onInstall, onUninstall }: ServerListProps) {
  return (
    <div className="flex flex-col gap-1">
      {servers.map((row) => (
        <Link
          key={row.metadata.id}
          to="/servers/$serverId"
          params={{ serverId: row.metadata.id }}
          data-testid="server-row"
          data-active={row.metadata.id === activeServerId}
          className="group flex items-center gap-2 rounded-md p-2 hover:bg-accent data-[active=true]:bg-blue-50"
        >
          <div className="flex min-w-0 flex-1 flex-col gap-1 group-hover:w-2/3 group-hover:flex-none">
            <div className="flex items-center gap-2 text-sm font-medium text-foreground">
              <StatusDot status={serversState.get(row.metadata.id)?.status} />
              <span className="truncate">{row.metadata.name}</span>
            </div>
            <p className="truncate text-xs">{row.metadata.description}</p>
            <div className="flex h-4 min-w-0 items-center gap-1.5 text-xs">
              {row.installed ? (
                <>
                  <Check className="size-3 shrink-0 text-green-600" />
                  <span className="text-muted-foreground">Installed</span>
                </>
              ) : (
                <span>Uninstalled</span>
              )}
              {row.metadata.author && (
                <>
                  <Separator orientation="vertical" className="h-3" />
                  <span className="truncate text-muted-foreground">{row.metadata.author.name}</span>
                </>
              )}
            </div>
          </div>
          <div className="hidden w-1/3 justify-end group-hover:flex">
            {row.installed ? (
              <Button variant="secondary" size="sm" onClick={() => onUninstall(row)}>
                Uninstall
              </Button>
            ) : (
              <Button size="sm" onClick={() => onInstall(row)}>
                Install
              </Button>
            )}
          </div>
        </Link>
      ))}
    </div>
  );
});
