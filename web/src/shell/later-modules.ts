// The code kept off the first page, each part loading on first use. Named here once, so that the
// same loads can also run ahead, once the first page has drawn.
export const laterModules = {
  installDialog: () => import("../servers/install-dialog"),
  settingsCheck: () => import("../servers/settings/check-settings"),
  manualConfigDialog: () => import("../manual-servers/manual-config-dialog-body"),
  jsonEditor: () => import("../manual-servers/json-editor"),
  manualServerRows: () => import("../manual-servers/manual-server-rows"),
  sidebarSheet: () => import("../components/ui/sidebar-sheet"),
  toasts: () => import("sonner"),
};
