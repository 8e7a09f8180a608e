import { RouterProvider } from "@tanstack/react-router";
import { createRoot } from "react-dom/client";
import "./index.css";
import { loadCatalogueAhead } from "./catalogue/catalogue";
import { readInstalledServersAhead } from "./data/stores";
import { installDragRegions } from "./ipc/drag-region";
import { firstServerPageMark } from "./shell/first-page-mark";
import { preloadAfterMark } from "./shell/idle-preload";
import { laterModules } from "./shell/later-modules";
import { pathIsUnder } from "./shell/paths";
import { createAppRouter } from "./shell/router";

installDragRegions();
const router = createAppRouter();
// A server page's reads start with the script rather than once its module has loaded and mounted.
if (pathIsUnder(router.history.location.pathname, "/servers")) {
  loadCatalogueAhead();
  void readInstalledServersAhead();
}
preloadAfterMark(firstServerPageMark, Object.values(laterModules));
createRoot(document.getElementById("root") as HTMLElement).render(<RouterProvider router={router} />);
