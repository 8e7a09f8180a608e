import { Outlet } from "@tanstack/react-router";
import { SidebarProvider, SidebarTrigger } from "../components/ui/sidebar";
import { Toaster } from "../components/ui/toaster";
import { DRAG_REGION_ATTRIBUTE } from "../ipc/drag-region";
import { AppSidebar } from "./app-sidebar";
import { HeaderToolbar } from "./header-toolbar";

export function MainLayout() {
  return (
    <SidebarProvider>
      <AppSidebar />
      <main className="flex min-w-0 flex-1 flex-col text-muted-foreground">
        <header className="flex h-9 shrink-0 items-center justify-end gap-2 pr-2" {...{ [DRAG_REGION_ATTRIBUTE]: true }}>
          <HeaderToolbar />
          <SidebarTrigger />
        </header>
        <div className="h-[calc(100vh-44px)] pr-2">
          <Outlet />
        </div>
      </main>
      <Toaster />
    </SidebarProvider>
  );
}
