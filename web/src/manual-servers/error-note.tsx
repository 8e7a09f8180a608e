import { CircleX } from "lucide-react";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "../components/ui/tooltip";

const SHOWN_CHARACTERS = 60;

export function shortened(text: string): string {
  return text.length > SHOWN_CHARACTERS ? `${text.slice(0, SHOWN_CHARACTERS)}...` : text;
}

// A problem with typed input: its start beside a red mark, all of it as the tooltip.
export function ErrorNote({ text }: { text: string }) {
  return (
    <TooltipProvider delayDuration={200}>
      <Tooltip>
        <TooltipTrigger asChild>
          <div data-testid="error-note" className="flex min-w-0 items-center gap-1.5 text-xs text-red-500">
            <CircleX className="size-4 shrink-0 fill-red-500 text-white" />
            <span className="break-all">{shortened(text)}</span>
          </div>
        </TooltipTrigger>
        <TooltipContent side="top" className="max-w-md break-all">
          {text}
        </TooltipContent>
      </Tooltip>
    </TooltipProvider>
  );
}
