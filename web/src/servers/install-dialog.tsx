import { LoaderCircle } from "lucide-react";
import { useEffect } from "react";
import { Button } from "../components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../components/ui/dialog";

export type InstallResult = "Success" | "Failed";

export interface InstallDialogState {
  open: boolean;
  installing: boolean;
  log: string;
  result?: InstallResult;
}

const ANCHOR_ID = "anchor";

// Streams an install's output; closing it at any time leaves the install running.
export function InstallDialog({
  open,
  installing,
  log,
  result,
  onOpenChange,
}: InstallDialogState & { onOpenChange: (open: boolean) => void }) {
  useEffect(() => {
    document.getElementById(ANCHOR_ID)?.scrollIntoView({ behavior: "smooth", block: "end", inline: "end" });
  }, [log]);

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-h-[80vh] max-w-[90vw]">
        <DialogTitle>Installing MCP</DialogTitle>
        <DialogDescription>This will install the MCP server and all its dependencies. This may take a while.</DialogDescription>
        <div data-testid="install-log" className="h-64 overflow-auto rounded-md bg-accent p-2 text-xs text-foreground">
          <pre className="whitespace-pre">{log}</pre>
          {installing && <LoaderCircle className="size-4 animate-spin" />}
          <div id={ANCHOR_ID}>{"\u00a0"}</div>
        </div>
        <div className="flex justify-end">
          <Button
            className="w-28"
            variant={result === "Failed" ? "destructive" : "outline"}
            disabled={installing}
            onClick={() => onOpenChange(false)}
          >
            {installing ? (
              <>
                <LoaderCircle className="animate-spin" />
                Installing
              </>
            ) : (
              result
            )}
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
