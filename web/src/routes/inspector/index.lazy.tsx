import { createLazyRoute } from "@tanstack/react-router";
import { InspectorPage } from "../../inspector/inspector-page";

export const Route = createLazyRoute("/inspector")({ component: InspectorPage });
