import { lazy, Suspense } from "react";
import type { StatusMap } from "../data/records";
import { laterModules } from "../shell/later-modules";

// The rows and their menus load when the list is first shown.
const Rows = lazy(() => laterModules.manualServerRows().then((module) => ({ default: module.ManualServerRows })));

export function ManualServerList({ serversState }: { serversState: StatusMap }) {
  return (
    <Suspense fallback={null}>
      <Rows serversState={serversState} />
    </Suspense>
  );
}
