import { useLocation } from "@tanstack/react-router";
import { pathStartsWith } from "./paths";
import { RefreshButton } from "./refresh-button";
import { StatusPill } from "./status-pill";

// The header items for the current path; the pill lives while a server page is shown.
export function HeaderToolbar() {
  const pathname = useLocation({ select: (location) => location.pathname });
  if (pathStartsWith(pathname, "/servers/")) {
    return (
      <>
        <StatusPill />
        <RefreshButton gateway />
      </>
    );
  }
  return <RefreshButton gateway={false} />;
}
