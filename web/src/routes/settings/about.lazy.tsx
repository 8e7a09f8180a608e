import { createLazyRoute } from "@tanstack/react-router";
import { AboutPage } from "../../settings/about-page";

export const Route = createLazyRoute("/settings/about")({ component: AboutPage });
