import { Suspense } from "react";
import { laterComponent } from "../components/ui/later-component";
import type { StatusMap } from "../data/records";
import { laterModules } from "../shell/later-modules";

// The rows and their menus load when the list is first shown.
const Rows = laterComponent(laterModules.manualServerRows, (module) => module.ManualServerRows);

export function ManualServerList({ serversState }: { serversState: StatusMap }) {
  return (
    <Suspense fallback={null}>
      <Rows serversState={serversState} />
    </Suspense>
  );
}
