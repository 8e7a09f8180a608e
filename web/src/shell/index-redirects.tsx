import { useLocation, useNavigate, type RouterHistory } from "@tanstack/react-router";
import { useEffect } from "react";
import { currentCatalogue } from "../catalogue/catalogue";

// Where an index path leads: "/" to the server list, the server list to the page of the current
// catalogue's first server (none with an empty catalogue); other paths stay.
export function indexTarget(pathname: string): string | undefined {
  const path = pathname.toLowerCase().replace(/\/$/, "");
  if (path === "") return "/servers";
  if (path !== "/servers") return undefined;
  const first = currentCatalogue()[0];
  return first && `/servers/${first.id}`;
}

// Takes the steps of the index paths before the router starts, each a history entry as the
// navigations of the index routes add, so that a window opened on "/" loads and draws only the
// page it ends up on.
export function followIndexTargets(history: RouterHistory) {
  for (let target = indexTarget(history.location.pathname); target; target = indexTarget(target)) history.push(target);
}

// The index routes' page, reached by a link or by going back: nothing, and on to the target.
export function IndexRedirect() {
  const pathname = useLocation({ select: (location) => location.pathname });
  const navigate = useNavigate();
  useEffect(() => {
    const target = indexTarget(pathname);
    if (target) void navigate({ to: target });
  }, [pathname, navigate]);
  return null;
}
