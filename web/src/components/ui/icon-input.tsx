import type { ComponentProps, ComponentType } from "react";
import { cn } from "../../lib/utils";

type Icon = ComponentType<{ size?: number; className?: string }>;

// A one-line input with decorative icons inside its left and right edges.
export function IconInput({
  startIcon: StartIcon,
  endIcon: EndIcon,
  className,
  type,
  ...props
}: ComponentProps<"input"> & { startIcon?: Icon; endIcon?: Icon }) {
  return (
    <div className="relative w-full">
      {StartIcon && (
        <StartIcon size={18} className="pointer-events-none absolute top-1/2 left-2 -translate-y-1/2 text-muted-foreground" />
      )}
      <input
        type={type}
        className={cn(
          "h-8 w-full rounded-md border px-3 text-sm text-foreground outline-none placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring",
          StartIcon && "pl-9",
          EndIcon && "pr-9",
          className,
        )}
        {...props}
      />
      {EndIcon && (
        <EndIcon size={18} className="pointer-events-none absolute top-1/2 right-2 -translate-y-1/2 text-muted-foreground" />
      )}
    </div>
  );
}
