import { LoaderCircle } from "lucide-react";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "../components/ui/tooltip";

const NO_STATUS = "not installed or disabled";

function Mark({ status }: { status?: string }) {
  switch (status) {
    case "running":
      return (
        <span className="relative inline-flex size-2">
          <span className="absolute inline-flex size-full animate-ping rounded-full bg-green-400 opacity-75" />
          <span className="relative inline-flex size-2 rounded-full bg-green-500" />
        </span>
      );
    case "connecting":
      return <LoaderCircle className="size-3 animate-spin" />;
    case "error":
      return <span className="inline-block size-2 rounded-full bg-red-500" />;
    default:
      return <span className="inline-block size-2 rounded-full bg-gray-400" />;
  }
}

// A server's gateway status as a small mark, the status text as its tooltip.
export function StatusDot({ status }: { status?: string }) {
  const text = status ?? NO_STATUS;
  return (
    <TooltipProvider delayDuration={200}>
      <Tooltip>
        <TooltipTrigger asChild>
          <span role="img" aria-label={text} data-status={status ?? ""} className="inline-flex size-3 shrink-0 items-center justify-center">
            <Mark status={status} />
          </span>
        </TooltipTrigger>
        <TooltipContent side="top">{text}</TooltipContent>
      </Tooltip>
    </TooltipProvider>
  );
}
