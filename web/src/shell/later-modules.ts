// A module kept off the first page: it loads once, on first use or ahead of it, and what it
// gave is at hand at once after that.
export interface LaterModule<M> {
  (): Promise<M>;
  loaded?: M;
}

export function later<M>(load: () => Promise<M>): LaterModule<M> {
  let loading: Promise<M> | undefined;
  const module: LaterModule<M> = () =>
    (loading ??= load().then(
      (value) => (module.loaded = value),
      (error: unknown) => {
        // A later use tries again.
        loading = undefined;
        throw error;
      },
    ));
  return module;
}

// The code kept off the first page, each part loading on first use. Named here once, so that the
// same loads can also run ahead, once the first page has drawn.
export const laterModules = {
  installDialog: later(() => import("../servers/install-dialog")),
  settingsCheck: later(() => import("../servers/settings/check-settings")),
  manualConfigDialog: later(() => import("../manual-servers/manual-config-dialog-body")),
  jsonEditor: later(() => import("../manual-servers/json-editor")),
  manualServerRows: later(() => import("../manual-servers/manual-server-rows")),
  sidebarSheet: later(() => import("../components/ui/sidebar-sheet")),
  toasts: later(() => import("sonner")),
};
