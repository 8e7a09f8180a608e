import { lazyDialog } from "../components/ui/lazy-dialog";
import { laterModules } from "../shell/later-modules";

// The dialog that adds or edits a manually configured server; its code and its configuration
// check load when it first opens.
export const ManualConfigDialog = lazyDialog(laterModules.manualConfigDialog, (module) => module.ManualConfigDialogBody);
