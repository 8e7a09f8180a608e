import { createLazyRoute, useNavigate } from "@tanstack/react-router";
import { useEffect } from "react";
import { currentCatalogue } from "../../catalogue/catalogue";

// Goes on to the first entry of the current catalogue; with an empty catalogue it stays.
function ServersIndexPage() {
  const navigate = useNavigate();
  useEffect(() => {
    const first = currentCatalogue()[0];
    if (first) void navigate({ to: "/servers/$serverId", params: { serverId: first.id } });
  }, [navigate]);
  return null;
}

export const Route = createLazyRoute("/servers")({ component: ServersIndexPage });
