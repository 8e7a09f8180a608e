import { Link } from "@tanstack/react-router";
import { useVirtualizer } from "@tanstack/react-virtual";
import { Check } from "lucide-react";
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { Button } from "../components/ui/button";
import { Separator } from "../components/ui/separator";
import type { InstalledServer, StatusMap } from "../data/records";
import { firstServerPageMark } from "../shell/first-page-mark";
import { StatusDot } from "./status-dot";

export interface ServerListProps {
  servers: InstalledServer[];
  serversState: StatusMap;
  activeServerId?: string;
  onInstall: (row: InstalledServer) => void;
  onUninstall: (row: InstalledServer) => void;
  // Shown above the rows, scrolling with them.
  header?: ReactNode;
  // The search text the servers were found by; blank when they are not searched.
  search?: string;
}

interface ServerRowProps {
  row: InstalledServer;
  status?: string;
  active: boolean;
  onInstall: (row: InstalledServer) => void;
  onUninstall: (row: InstalledServer) => void;
}

// Every row has the same height (each line is cut to one) and the same gap to the next, in rem.
const ROW_REM = 4.75;
const GAP_REM = 0.25;
// Rows drawn beyond each edge of the view, so that a short scroll shows drawn rows at once.
const OVERSCAN = 4;
// The list is as high as the window less the pane's area above it, whatever rows it holds, so
// that its height is known before it is laid out and rows that come later draw at once.
const ABOVE_LIST_REM = 15;

// One catalogue server; the row opens its server's page, and its buttons, shown under the
// pointer, lie inside that link so the same click opens the page too.
const ServerRow = memo(function ServerRow({ row, status, active, onInstall, onUninstall }: ServerRowProps) {
  return (
    <Link
      to="/servers/$serverId"
      params={{ serverId: row.metadata.id }}
      data-testid="server-row"
      data-active={active}
      className="group flex h-19 items-center gap-2 rounded-md p-2 hover:bg-accent data-[active=true]:bg-blue-50"
    >
      <div className="flex min-w-0 flex-1 flex-col gap-1 group-hover:w-2/3 group-hover:flex-none">
        <div className="flex items-center gap-2 text-sm font-medium text-foreground">
          <StatusDot status={status} />
          <span className="truncate">{row.metadata.name}</span>
        </div>
        <p className="truncate text-xs">{row.metadata.description}</p>
        <div className="flex h-4 min-w-0 items-center gap-1.5 text-xs">
          {row.installed ? (
            <>
              <Check className="size-3 shrink-0 text-green-600" />
              <span className="text-muted-foreground">Installed</span>
            </>
          ) : (
            <span>Uninstalled</span>
          )}
          {row.metadata.author && (
            <>
              <Separator orientation="vertical" className="h-3" />
              <span className="truncate text-muted-foreground">{row.metadata.author.name}</span>
            </>
          )}
        </div>
      </div>
      <div className="hidden w-1/3 justify-end group-hover:flex">
        {row.installed ? (
          <Button variant="secondary" size="sm" onClick={() => onUninstall(row)}>
            Uninstall
          </Button>
        ) : (
          <Button size="sm" onClick={() => onInstall(row)}>
            Install
          </Button>
        )}
      </div>
    </Link>
  );
});

function rootFontSize(): number {
  return parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
}

// The height of an element that can change size by itself, such as a list that loads later.
function useHeight(): [number, (element: HTMLElement | null) => void] {
  const [height, setHeight] = useState(0);
  const [element, setElement] = useState<HTMLElement | null>(null);
  useLayoutEffect(() => {
    if (!element) return;
    setHeight(element.offsetHeight);
    const observer = new ResizeObserver(() => setHeight(element.offsetHeight));
    observer.observe(element);
    return () => observer.disconnect();
  }, [element]);
  return [height, setElement];
}

// The rows of catalogue servers in their own scrolling area, drawing only the rows in view.
// The active row is scrolled into view when it first shows in the list, whenever it changes and
// when a search is cleared; a new search shows its first results.
export const ServerList = memo(function ServerList({
  servers,
  serversState,
  activeServerId,
  onInstall,
  onUninstall,
  header,
  search = "",
}: ServerListProps) {
  const scrollRef = useRef<HTMLDivElement>(null);
  const [rem] = useState(rootFontSize);
  const [headerHeight, headerRef] = useHeight();
  // Stable while the rows stay the same, so that the row positions are not worked out anew.
  const rowHeight = useCallback(() => ROW_REM * rem, [rem]);
  const rowKey = useCallback((index: number) => servers[index].metadata.id, [servers]);
  const virtualizer = useVirtualizer({
    count: servers.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: rowHeight,
    gap: GAP_REM * rem,
    overscan: OVERSCAN,
    scrollMargin: headerHeight,
    getItemKey: rowKey,
    // The list's first drawing holds its rows rather than waiting for its height to be measured.
    initialRect: { width: 0, height: window.innerHeight - ABOVE_LIST_REM * rem },
  });

  const drawn = virtualizer.getVirtualItems();
  useLayoutEffect(() => {
    if (drawn.length > 0 && performance.getEntriesByName(firstServerPageMark).length === 0) performance.mark(firstServerPageMark);
  });

  const activeIndex = servers.findIndex((row) => row.metadata.id === activeServerId);
  // What the list last scrolled for. A list shown during a search starts at that search's results.
  const scrolledFor = useRef<{ search: string; active?: string }>({ search: "" });
  useEffect(() => {
    const last = scrolledFor.current;
    const newSearch = search !== last.search;
    if (!newSearch && (activeIndex < 0 || last.active === activeServerId)) return;
    scrolledFor.current = { search, active: activeIndex < 0 ? last.active : activeServerId };
    // Rows that replace others are shown at once: a smooth scroll would pass under the pointer.
    const replaced = newSearch ? ({ behavior: "instant" } as const) : undefined;
    const searched = newSearch && search.trim() !== "";
    if (activeIndex >= 0 && !searched) virtualizer.scrollToIndex(activeIndex, replaced);
    else virtualizer.scrollToOffset(0, replaced);
  }, [activeIndex, activeServerId, search, virtualizer]);

  return (
    <div
      ref={scrollRef}
      data-testid="server-list"
      className="overflow-y-auto scroll-smooth [scrollbar-width:none]"
      style={{ height: `calc(100vh - ${ABOVE_LIST_REM}rem)` }}
    >
      {header !== undefined && <div ref={headerRef}>{header}</div>}
      <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
        {drawn.map((item) => {
          const row = servers[item.index];
          return (
            <div
              key={item.key}
              className="absolute inset-x-0 top-0"
              style={{ transform: `translateY(${item.start - headerHeight}px)` }}
            >
              <ServerRow
                row={row}
                status={serversState.get(row.metadata.id)?.status}
                active={row.metadata.id === activeServerId}
                onInstall={onInstall}
                onUninstall={onUninstall}
              />
            </div>
          );
        })}
      </div>
    </div>
  );
});
