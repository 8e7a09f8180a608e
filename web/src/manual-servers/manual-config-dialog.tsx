import { lazyDialog } from "../components/ui/lazy-dialog";

// The dialog that adds or edits a manually configured server; its code and its configuration
// check load when it first opens.
export const ManualConfigDialog = lazyDialog(() =>
  import("./manual-config-dialog-body").then((module) => module.ManualConfigDialogBody),
);
