import { createLazyRoute } from "@tanstack/react-router";
import { ServerPage } from "../../servers/server-page";

export const Route = createLazyRoute("/servers/$serverId")({ component: ServerPage });
