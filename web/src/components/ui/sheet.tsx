import * as Dialog from "@radix-ui/react-dialog";
import type { ComponentProps } from "react";
import { cn } from "../../lib/utils";

export const Sheet = Dialog.Root;
export const SheetTitle = Dialog.Title;
export const SheetDescription = Dialog.Description;

// A panel that slides in from the left edge over the page.
export function SheetContent({ className, children, ...props }: ComponentProps<typeof Dialog.Content>) {
  return (
    <Dialog.Portal>
      <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
      <Dialog.Content
        className={cn("fixed inset-y-0 left-0 z-50 flex h-full flex-col bg-sidebar shadow-lg", className)}
        {...props}
      >
        {children}
      </Dialog.Content>
    </Dialog.Portal>
  );
}
