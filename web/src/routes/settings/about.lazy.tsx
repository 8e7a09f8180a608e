import { createLazyRoute } from "@tanstack/react-router";
import { EmptyPanel } from "../../shell/empty-panel";
import { useWindowTitle } from "../../shell/use-window-title";

function AboutPage() {
  useWindowTitle("About");
  return <EmptyPanel />;
}

export const Route = createLazyRoute("/settings/about")({ component: AboutPage });
