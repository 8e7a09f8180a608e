import { createLazyRoute } from "@tanstack/react-router";
import { EmptyPanel } from "../../shell/empty-panel";

export const Route = createLazyRoute("/connects")({ component: EmptyPanel });
