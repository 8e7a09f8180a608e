import { useCallback, useEffect, useState } from "react";
import { toast } from "../components/ui/toaster";
import { TooltipProvider } from "../components/ui/tooltip";
import { changeConnect, connects, type AppInfo } from "../data/connects";
import { ClientTile } from "./client-tile";
import { SseConfiguration } from "./sse-configuration";

const NO_CLIENT = "No clients can be connect. Please install client first, it's supported: ";

// Connects AI client applications to the gateway, one click per client. Whether a
// client is installed or connected is always the native side's answer.
export function ConnectsPage() {
  const [clients, setClients] = useState<AppInfo[]>([]);

  const readClients = useCallback(() => {
    connects().then((answer) => {
      if (Array.isArray(answer)) setClients(answer as AppInfo[]);
    }, console.error);
  }, []);

  useEffect(readClients, [readClients]);

  const toggle = (client: AppInfo) => {
    const enabled = !client.enabled;
    changeConnect(client.id, enabled).then(() => {
      toast.success(`${client.name} ${enabled ? "enabled" : "disabled"}`);
      readClients();
    }, console.error);
  };

  const available = clients.filter((client) => client.available);
  return (
    <div className="h-full overflow-y-auto rounded-xl border bg-background p-4">
      <h1 className="text-lg font-semibold text-foreground">Connects</h1>
      <p className="text-sm">Connect to MCP clients.</p>
      <TooltipProvider>
        <div className="mt-4 grid grid-cols-4 gap-3">
          {available.length > 0 ? (
            available.map((client) => <ClientTile key={client.id} client={client} onToggle={toggle} />)
          ) : (
            <p className="col-span-4 rounded-md border p-3 text-sm" data-testid="no-client">
              {NO_CLIENT + clients.map((client) => client.name).join(", ")}
            </p>
          )}
        </div>
      </TooltipProvider>
      <h2 className="mt-6 text-lg font-semibold text-foreground">Connect to other clients</h2>
      <p className="mb-2 text-sm">Other clients can be connect via SSE.</p>
      <SseConfiguration />
    </div>
  );
}
