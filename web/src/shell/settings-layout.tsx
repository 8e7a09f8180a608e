import { Link, Outlet, useLocation } from "@tanstack/react-router";
import { BadgeInfo, Cog } from "lucide-react";
import { Toaster } from "../components/ui/toaster";
import { DRAG_REGION_ATTRIBUTE } from "../ipc/drag-region";
import { setWindowTitle } from "../ipc/window";
import { cn } from "../lib/utils";

const TABS = [
  { title: "General", to: "/settings/general", icon: Cog },
  { title: "About", to: "/settings/about", icon: BadgeInfo },
] as const;

export function SettingsLayout() {
  const pathname = useLocation({ select: (location) => location.pathname })
    .toLowerCase()
    .replace(/\/$/, "");
  return (
    <div className="flex h-svh flex-col">
      <nav className="flex justify-center gap-1 border-b pt-8 pb-2" {...{ [DRAG_REGION_ATTRIBUTE]: true }}>
        {TABS.map(({ title, to, icon: Icon }) => (
          <Link
            key={to}
            to={to}
            onClick={() => void setWindowTitle(title).catch(console.error)}
            data-active={pathname === to}
            className={cn(
              "flex min-w-16 flex-col items-center gap-1 rounded-md px-2 py-1 text-xs hover:bg-accent",
              pathname === to && "bg-accent text-blue-600",
            )}
          >
            <Icon className="size-5" />
            {title}
          </Link>
        ))}
      </nav>
      <div className="flex-1 overflow-hidden bg-accent/40 p-4">
        <Outlet />
      </div>
      <Toaster />
    </div>
  );
}
