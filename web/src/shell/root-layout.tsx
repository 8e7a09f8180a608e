import { useLocation } from "@tanstack/react-router";
import { useEffect } from "react";
import { MainLayout } from "./main-layout";
import { pathStartsWith } from "./paths";
import { SettingsLayout } from "./settings-layout";

const suppressContextMenu = (event: Event) => event.preventDefault();

// The root route: no context menu anywhere; the path chooses the window's layout.
export function RootLayout() {
  const pathname = useLocation({ select: (location) => location.pathname });
  useEffect(() => {
    document.oncontextmenu = suppressContextMenu;
  });
  return pathStartsWith(pathname, "/settings") ? <SettingsLayout /> : <MainLayout />;
}

export function NotFound() {
  return <p className="p-4">Not Found</p>;
}
