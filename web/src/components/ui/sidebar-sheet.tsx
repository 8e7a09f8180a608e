import type { ReactNode } from "react";
import { Sheet, SheetContent, SheetDescription, SheetTitle } from "./sheet";
import { SIDEBAR_WIDTH_MOBILE } from "./sidebar";

// The sidebar of a narrow window: an overlay sheet at the left edge.
export function SidebarSheet({ open, onOpenChange, children }: { open: boolean; onOpenChange: (open: boolean) => void; children: ReactNode }) {
  return (
    <Sheet open={open} onOpenChange={onOpenChange}>
      <SheetContent data-sidebar="sidebar" data-mobile="true" className="text-sidebar-foreground" style={{ width: SIDEBAR_WIDTH_MOBILE }}>
        <SheetTitle className="sr-only">Sidebar</SheetTitle>
        <SheetDescription className="sr-only">Displays the mobile sidebar.</SheetDescription>
        <div className="flex h-full w-full flex-col">{children}</div>
      </SheetContent>
    </Sheet>
  );
}
