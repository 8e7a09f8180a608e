import * as TabsPrimitive from "@radix-ui/react-tabs";
import type { ComponentProps } from "react";
import { cn } from "../../lib/utils";

export const Tabs = TabsPrimitive.Root;
export const TabsContent = TabsPrimitive.Content;

export function TabsList({ className, ...props }: ComponentProps<typeof TabsPrimitive.List>) {
  return <TabsPrimitive.List className={cn("flex w-full border-b", className)} {...props} />;
}

// Equal tabs; the selected one is underlined in the primary colour.
export function TabsTrigger({ className, ...props }: ComponentProps<typeof TabsPrimitive.Trigger>) {
  return (
    <TabsPrimitive.Trigger
      className={cn(
        "-mb-px flex-1 border-b-2 border-transparent px-2 py-1.5 text-sm outline-none disabled:pointer-events-none",
        "data-[state=active]:border-primary data-[state=active]:font-medium data-[state=active]:text-primary",
        className,
      )}
      {...props}
    />
  );
}
