import { useCallback, useState } from "react";
import { toast } from "../components/ui/toaster";
import { install } from "../data/commands";
import type { InstalledServer } from "../data/records";
import { reloadGateway } from "../data/reload-gateway";
import { installedServers } from "../data/stores";
import { Channel } from "../ipc/channel";
import type { InstallDialogState } from "./install-dialog";
import { markInstalled } from "./server-records";

const CLOSE_DELAY_MS = 1500;

interface InstallCallbacks {
  // The record has been written.
  onWritten: (record: InstalledServer) => void;
  // The dialog has closed after a successful install.
  onFinished: () => void;
}

// The install flow and the state of its dialog. Installs may overlap: each keeps its
// own messages and still finishes when the dialog was closed meanwhile.
export function useInstallFlow({ onWritten, onFinished }: InstallCallbacks) {
  const [dialog, setDialog] = useState<InstallDialogState>({ open: false, installing: false, log: "" });

  const run = useCallback(
    async (record: InstalledServer) => {
      setDialog({ open: true, installing: true, log: "", result: undefined });
      const messages: string[] = [];
      const channel = new Channel<string>((message) => {
        messages.push(message);
        setDialog((state) => ({ ...state, log: messages.join("") }));
      });
      let written: InstalledServer;
      try {
        const answer = await install(record.metadata, channel);
        console.log(answer);
        if (answer === "failed") {
          setDialog((state) => ({ ...state, installing: false, result: "Failed" }));
          toast.error("Installation failed");
          return;
        }
        written = await markInstalled(installedServers, record.metadata.id, record);
      } catch (error) {
        console.error(error);
        return;
      }
      onWritten(written);
      if (written.enabled) reloadGateway();
      setTimeout(() => {
        setDialog((state) => ({ ...state, open: false, installing: false, result: "Success" }));
        toast.success("Server installed");
        onFinished();
      }, CLOSE_DELAY_MS);
    },
    [onWritten, onFinished],
  );

  const setOpen = useCallback((open: boolean) => setDialog((state) => ({ ...state, open })), []);

  return { dialog, setOpen, install: run };
}
