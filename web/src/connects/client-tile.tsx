import { CircleCheck } from "lucide-react";
import { Tooltip, TooltipContent, TooltipTrigger } from "../components/ui/tooltip";
import type { AppInfo } from "../data/connects";
import { cn } from "../lib/utils";

// One available client; a click asks for the inverse of its shown state.
export function ClientTile({ client, onToggle }: { client: AppInfo; onToggle: (client: AppInfo) => void }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <button
          type="button"
          data-enabled={client.enabled}
          className="flex cursor-pointer items-center justify-between rounded-md border p-3 text-left hover:bg-accent"
          onClick={() => onToggle(client)}
        >
          <span className="text-foreground">{client.name}</span>
          <CircleCheck className={cn("size-5", client.enabled ? "text-green-600" : "text-foreground")} />
        </button>
      </TooltipTrigger>
      <TooltipContent side="top">Click to {client.enabled ? "disable" : "enable"} connect.</TooltipContent>
    </Tooltip>
  );
}
