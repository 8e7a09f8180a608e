import { createLazyRoute } from "@tanstack/react-router";
import { GeneralPage } from "../../settings/general-page";

export const Route = createLazyRoute("/settings/general")({ component: GeneralPage });
