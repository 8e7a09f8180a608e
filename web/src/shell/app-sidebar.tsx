import { Link, useLocation } from "@tanstack/react-router";
import { LayoutGrid, Package, Settings } from "lucide-react";
import { Sidebar, SidebarMenu, SidebarMenuButton, SidebarMenuItem } from "../components/ui/sidebar";
import { openSettings } from "../data/commands";
import { DRAG_REGION_ATTRIBUTE } from "../ipc/drag-region";
import { InspectorIcon } from "./inspector-icon";
import { pathIsUnder } from "./paths";

const LINKS = [
  { title: "Servers", to: "/servers", icon: LayoutGrid },
  { title: "Inspector", to: "/inspector", icon: InspectorIcon },
  { title: "Connects", to: "/connects", icon: Package },
] as const;

export function AppSidebar() {
  const pathname = useLocation({ select: (location) => location.pathname });
  return (
    <Sidebar>
      <div className="h-7 shrink-0" {...{ [DRAG_REGION_ATTRIBUTE]: true }} />
      <SidebarMenu>
        {LINKS.map(({ title, to, icon: Icon }) => (
          <SidebarMenuItem key={title}>
            <SidebarMenuButton asChild isActive={pathIsUnder(pathname, to)}>
              <Link to={to}>
                <Icon />
                <span>{title}</span>
              </Link>
            </SidebarMenuButton>
          </SidebarMenuItem>
        ))}
        <SidebarMenuItem>
          <SidebarMenuButton onClick={() => void openSettings().catch(console.error)}>
            <Settings />
            <span>Settings</span>
          </SidebarMenuButton>
        </SidebarMenuItem>
      </SidebarMenu>
    </Sidebar>
  );
}
