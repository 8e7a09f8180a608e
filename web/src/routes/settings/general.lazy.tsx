import { createLazyRoute } from "@tanstack/react-router";
import { EmptyPanel } from "../../shell/empty-panel";
import { useWindowTitle } from "../../shell/use-window-title";

function GeneralPage() {
  useWindowTitle("General");
  return <EmptyPanel />;
}

export const Route = createLazyRoute("/settings/general")({ component: GeneralPage });
