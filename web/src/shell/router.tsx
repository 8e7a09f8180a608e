import { createBrowserHistory, createRootRoute, createRoute, createRouter, type RouterHistory } from "@tanstack/react-router";
import { followIndexTargets } from "./index-redirects";
import { NotFound, RootLayout } from "./root-layout";

export type ServerListTab = "available" | "installed";

export interface ServerPageSearch {
  t?: ServerListTab;
}

const rootRoute = createRootRoute({ component: RootLayout, notFoundComponent: NotFound });

const indexRoute = createRoute({ getParentRoute: () => rootRoute, path: "/" }).lazy(() =>
  import("../routes/index.lazy").then((module) => module.Route),
);

const serversIndexRoute = createRoute({ getParentRoute: () => rootRoute, path: "/servers/" }).lazy(() =>
  import("../routes/servers/index.lazy").then((module) => module.Route),
);

const serverRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/servers/$serverId",
  validateSearch: (search: Record<string, unknown>): ServerPageSearch =>
    search.t === "available" || search.t === "installed" ? { t: search.t } : {},
}).lazy(() => import("../routes/servers/$serverId.lazy").then((module) => module.Route));

const inspectorRoute = createRoute({ getParentRoute: () => rootRoute, path: "/inspector/" }).lazy(() =>
  import("../routes/inspector/index.lazy").then((module) => module.Route),
);

const connectsRoute = createRoute({ getParentRoute: () => rootRoute, path: "/connects/" }).lazy(() =>
  import("../routes/connects/index.lazy").then((module) => module.Route),
);

const settingsGeneralRoute = createRoute({ getParentRoute: () => rootRoute, path: "/settings/general" }).lazy(() =>
  import("../routes/settings/general.lazy").then((module) => module.Route),
);

const settingsAboutRoute = createRoute({ getParentRoute: () => rootRoute, path: "/settings/about" }).lazy(() =>
  import("../routes/settings/about.lazy").then((module) => module.Route),
);

const routeTree = rootRoute.addChildren([
  indexRoute,
  serversIndexRoute,
  serverRoute,
  inspectorRoute,
  connectsRoute,
  settingsGeneralRoute,
  settingsAboutRoute,
]);

export function createAppRouter(history: RouterHistory = createBrowserHistory()) {
  followIndexTargets(history);
  const router = createRouter({ routeTree, history, caseSensitive: false });
  // The first page's module loads while React mounts, not after.
  void router.load();
  return router;
}

declare module "@tanstack/react-router" {
  interface Register {
    router: ReturnType<typeof createAppRouter>;
  }
}
