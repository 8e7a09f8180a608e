import { Suspense, useEffect, useRef, useState, type MouseEvent } from "react";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogTitle,
} from "../components/ui/alert-dialog";
import { laterComponent } from "../components/ui/later-component";
import { laterModules } from "../shell/later-modules";
import { addManualServer, NO_SERVER, saveManualServer, type ManualServerDocument } from "../data/manual-servers";
import { ErrorNote } from "./error-note";
import type { CloseCompletion } from "./json-editor";
import { checkManualConfig } from "./manual-config-schema";
import { firstPastedName } from "./pasted-names";

// The code editor is large; it loads when a dialog first opens.
const JsonEditor = laterComponent(laterModules.jsonEditor, (module) => module.JsonEditor);

const EXAMPLE = JSON.stringify({ mcpServers: { fetch: { command: "uvx", args: ["mcp-server-fetch"] } } }, null, 2);

interface ManualConfigDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  // The configuration to edit; without it the dialog adds a server.
  value?: ManualServerDocument;
}

function parseJson(text: string): { ok: true; document: unknown } | { ok: false } {
  try {
    return { ok: true, document: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

// Adds a manually configured server from a pasted MCP configuration, or edits one.
export function ManualConfigDialogBody({ open, onOpenChange, value }: ManualConfigDialogProps) {
  const [text, setText] = useState("");
  const [error, setError] = useState<string>();
  const closeCompletion = useRef<CloseCompletion>(null);

  useEffect(() => {
    setError(undefined);
    setText(value ? `${JSON.stringify(value, null, 2)}\n` : "");
  }, [open, value]);

  const confirm = async (event: MouseEvent) => {
    event.preventDefault();
    const parsed = text.trim() === "" ? { ok: false as const } : parseJson(text);
    if (!parsed.ok) {
      setError("Invalid JSON format");
      return;
    }
    const check = checkManualConfig(parsed.document);
    if (!check.success) {
      setError(check.error);
      return;
    }
    const name = firstPastedName(text);
    if (name === undefined) {
      setError(NO_SERVER);
      return;
    }
    try {
      await (value ? saveManualServer : addManualServer)(check.document, name);
    } catch (failure) {
      // Adding reports why it failed (a name already stored); a failed save is not shown.
      if (value) console.error(failure);
      else setError(failure instanceof Error ? failure.message : String(failure));
      return;
    }
    onOpenChange(false);
  };

  return (
    <AlertDialog open={open} onOpenChange={onOpenChange}>
      <AlertDialogContent
        className="max-w-2xl"
        onEscapeKeyDown={(event) => {
          // Escape in an open completion list closes only the list.
          if (closeCompletion.current?.()) event.preventDefault();
        }}
      >
        <AlertDialogTitle>{value ? "Edit Configuration" : "Add MCP Server"}</AlertDialogTitle>
        <AlertDialogDescription>
          Please copy the configuration JSON from the MCP server's introduction page (preferably use <b>NPX</b> or{" "}
          <b>UVX</b> configuration)and paste it into the input field.
        </AlertDialogDescription>
        <Suspense fallback={<div className="min-h-32 rounded-md border" />}>
          <JsonEditor
            value={text}
            placeholder={EXAMPLE}
            closeCompletionRef={closeCompletion}
            onChange={(edited) => {
              setText(edited);
              setError(undefined);
            }}
          />
        </Suspense>
        <div className="flex items-center justify-between gap-4">
          <div className="min-w-0">{error !== undefined && <ErrorNote text={error} />}</div>
          <div className="flex shrink-0 gap-2">
            <AlertDialogCancel>Cancel</AlertDialogCancel>
            <AlertDialogAction onClick={confirm}>Confirm</AlertDialogAction>
          </div>
        </div>
      </AlertDialogContent>
    </AlertDialog>
  );
}
