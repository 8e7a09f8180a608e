import { useRef, useState } from "react";
import { toast } from "../components/ui/toaster";
import { stop } from "../data/commands";
import { restartProgram } from "../ipc/process";
import { checkUpdate, downloadUpdate, installUpdate, type DownloadEvent, type Update } from "../ipc/updater";

export interface UpdateState {
  checking: boolean;
  downloading: boolean;
  downloaded: boolean;
  upToDate: boolean;
  progress: number;
  update?: Update;
  bytesRid?: number;
  // "Restart to Update" is under way: a second click must not start a second install.
  installing: boolean;
}

const IDLE: UpdateState = {
  checking: false,
  downloading: false,
  downloaded: false,
  upToDate: false,
  progress: 0,
  installing: false,
};

// Downloaded share in whole percent. With no known size the bar stays empty until the
// download finishes.
export function progressPercent(received: number, total: number): number {
  if (total <= 0) return 0;
  return Math.min(100, Math.floor((received / total) * 100));
}

// The About page's update flow: check, download with progress, then install and restart.
export function useUpdate() {
  const [state, setState] = useState<UpdateState>(IDLE);
  const sizes = useRef({ received: 0, total: 0 });
  // Set at once, before the button's state is rendered, so that clicks in between are ignored.
  const installing = useRef(false);
  const set = (change: Partial<UpdateState>) => setState((previous) => ({ ...previous, ...change }));

  const onDownloadEvent = (message: DownloadEvent) => {
    switch (message.event) {
      case "Started":
        sizes.current.total = message.data.contentLength ?? 0;
        set({ downloading: true });
        break;
      case "Progress":
        sizes.current.received += message.data.chunkLength;
        set({ progress: progressPercent(sizes.current.received, sizes.current.total) });
        break;
      case "Finished":
        set({ checking: false, progress: 100, downloading: false, downloaded: true });
        break;
    }
  };

  // A failed check or download is told in a toast and the page can check again.
  const fail = (error: unknown) => {
    console.error(error);
    toast.error(String(error));
    setState(IDLE);
  };

  const check = async () => {
    set({ checking: true, upToDate: false });
    let update: Update | null;
    try {
      update = await checkUpdate();
    } catch (error) {
      fail(error);
      return;
    }
    if (!update) {
      set({ upToDate: true, checking: false });
      return;
    }
    sizes.current = { received: 0, total: 0 };
    set({ update });
    try {
      const bytesRid = await downloadUpdate(update, onDownloadEvent);
      set({ bytesRid });
    } catch (error) {
      fail(error);
    }
  };

  // Stops the gateway before the program's file is replaced; a failure leaves the
  // button for another try. One run at a time.
  const restartToUpdate = async () => {
    if (installing.current) return;
    installing.current = true;
    set({ installing: true });
    try {
      await stop();
      if (state.update && state.bytesRid !== undefined) await installUpdate(state.update, state.bytesRid);
      await restartProgram();
    } catch (error) {
      console.error(error);
    } finally {
      installing.current = false;
      set({ installing: false });
    }
  };

  return { state, check, restartToUpdate };
}
