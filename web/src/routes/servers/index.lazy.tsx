import { createLazyRoute } from "@tanstack/react-router";
import { IndexRedirect } from "../../shell/index-redirects";

export const Route = createLazyRoute("/servers")({ component: IndexRedirect });
