import { useEffect, useState, type ReactNode } from "react";
import { Button } from "../components/ui/button";
import { ItemLabel } from "./item-label";
import type { Routes } from "./listing";

interface Item {
  name?: string;
  description?: string;
}

interface ItemBrowserProps<T extends Item> {
  items?: T[];
  routes?: Routes;
  // The key under which `routes` names the item's server.
  routeKey: (item: T) => string;
  details: (item: T, serverId: string | undefined) => ReactNode;
}

const COLUMN = "h-[calc(100svh-8rem)] overflow-y-auto [scrollbar-width:none] [&::-webkit-scrollbar]:hidden";

function NoRows() {
  return (
    <div className="flex h-[calc(100svh-8rem)] flex-col items-center justify-center gap-2">
      <p>No rows found.</p>
      <Button variant="outline" onClick={() => window.location.reload()}>
        Refresh
      </Button>
    </div>
  );
}

// A list of items on the left and the selected one's details on the right. Each new
// non-empty list selects its first item.
export function ItemBrowser<T extends Item>({ items, routes = {}, routeKey, details }: ItemBrowserProps<T>) {
  const [selected, setSelected] = useState<T>();
  useEffect(() => {
    if (items && items.length > 0) setSelected(items[0]);
  }, [items]);

  if (!items || items.length === 0) return <NoRows />;
  return (
    <div className="flex gap-4">
      <ul className={`w-1/3 ${COLUMN}`} aria-label="Items">
        {items.map((item, index) => (
          <li key={index}>
            <button
              type="button"
              className="flex w-full flex-col rounded-md px-2 py-1 text-left hover:bg-accent"
              onClick={() => setSelected(item)}
            >
              <span className="w-full truncate text-sm text-foreground">
                <ItemLabel serverId={routes[routeKey(item)]} name={item.name} />
              </span>
              <span className="w-full truncate text-xs">{item.description}</span>
            </button>
          </li>
        ))}
      </ul>
      <section className={`w-2/3 ${COLUMN}`} aria-label="Details">
        {selected && details(selected, routes[routeKey(selected)])}
      </section>
    </div>
  );
}

export function DetailsHeading({ serverId, name }: { serverId?: string; name?: string }) {
  return (
    <h2 className="flex items-center text-base font-semibold text-foreground">
      <ItemLabel serverId={serverId} name={name} link />
    </h2>
  );
}
