import { createMemoryHistory } from "@tanstack/react-router";
import { laterModules } from "../shell/later-modules";
import { createAppRouter } from "../shell/router";

// Loads what the pages load on first use: each route's module and the code kept off the first
// page. Page tests load them before they start, so that their queries wait for what the page
// does, not for a module load that takes seconds on a busy machine.
export async function loadPageModules(): Promise<void> {
  const router = createAppRouter(createMemoryHistory({ initialEntries: ["/nowhere"] }));
  await Promise.all([
    ...Object.values(router.routesById).map((route) => router.loadRouteChunk(route)),
    ...Object.values(laterModules).map((load) => load()),
  ]);
}
