import { createLazyRoute } from "@tanstack/react-router";
import { ConnectsPage } from "../../connects/connects-page";

export const Route = createLazyRoute("/connects")({ component: ConnectsPage });
