import { Settings } from "lucide-react";
import { useEffect, useState } from "react";
import { Button } from "../components/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../components/ui/dropdown-menu";
import { deleteManualServer, listManualServers, type ManualServerDocument } from "../data/manual-servers";
import type { StatusMap } from "../data/records";
import { manualServers } from "../data/stores";
import { StatusDot } from "../servers/status-dot";
import { ManualConfigDialog } from "./manual-config-dialog";

// Lets the menu close before the dialog takes the focus.
const EDIT_DELAY_MS = 100;

function ManualServerRow({ document, status }: { document: ManualServerDocument; status?: string }) {
  const [editOpen, setEditOpen] = useState(false);
  const name = Object.keys(document.mcpServers)[0];
  return (
    <div data-testid="manual-server-row" className="flex items-center gap-2 rounded-md p-2 hover:bg-accent">
      <StatusDot status={status} />
      <span className="min-w-0 flex-1 truncate text-sm font-medium text-foreground">{name}</span>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="ghost" size="icon" aria-label={`Configure ${name}`}>
            <Settings />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end">
          <DropdownMenuItem onSelect={() => setTimeout(() => setEditOpen(true), EDIT_DELAY_MS)}>Edit</DropdownMenuItem>
          <DropdownMenuItem onSelect={() => void deleteManualServer(name).catch(console.error)}>Delete</DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
      <ManualConfigDialog open={editOpen} onOpenChange={setEditOpen} value={document} />
    </div>
  );
}

// The manually configured servers, re-read at every change of their store.
export function ManualServerRows({ serversState }: { serversState: StatusMap }) {
  const [documents, setDocuments] = useState<ManualServerDocument[]>([]);

  useEffect(() => {
    let shown = true;
    const read = () => {
      listManualServers().then((list) => shown && setDocuments(list), console.error);
    };
    read();
    const listening = manualServers.onChange(read);
    return () => {
      shown = false;
      listening.then((stop) => stop(), console.error);
    };
  }, []);

  return (
    <div className="flex flex-col gap-1">
      {documents.map((document) => {
        const name = Object.keys(document.mcpServers)[0];
        return <ManualServerRow key={name} document={document} status={serversState.get(name)?.status} />;
      })}
    </div>
  );
}
