import { LoaderCircle } from "lucide-react";
import { Fragment, useEffect, useState, type ReactNode } from "react";
import { Separator } from "../components/ui/separator";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "../components/ui/tooltip";
import { loadCatalogue } from "../catalogue/catalogue";
import type { CatalogueEntry } from "../catalogue/types";
import { readStatusWhileConnecting } from "../data/gateway-status";
import { listManualServers, type ManualServerDocument } from "../data/manual-servers";
import type { StatusMap } from "../data/records";
import { onServersChanged } from "../data/servers-changed";
import { installedServers } from "../data/stores";
import type { Unlisten } from "../ipc/events";

interface StatusCounts {
  errors: number;
  runnings: number;
  connecting: number;
}

function countStatuses(map: StatusMap): StatusCounts {
  const counts = { errors: 0, runnings: 0, connecting: 0 };
  for (const record of map.values()) {
    if (record?.status === "error") counts.errors += 1;
    else if (record?.status === "running") counts.runnings += 1;
    else if (record?.status === "connecting") counts.connecting += 1;
  }
  return counts;
}

function Dot({ className }: { className: string }) {
  return <span className={`inline-block size-2 rounded-full ${className}`} />;
}

const RUNNING_DOT = (
  <span className="relative inline-flex size-2">
    <span className="absolute inline-flex size-full animate-ping rounded-full bg-green-400 opacity-75" />
    <span className="relative inline-flex size-2 rounded-full bg-green-500" />
  </span>
);

// Gateway status counts of the server pages' header.
export function StatusPill() {
  const [counts, setCounts] = useState<StatusCounts>({ errors: 0, runnings: 0, connecting: 0 });
  const [installedCount, setInstalledCount] = useState(0);
  const [catalogue, setCatalogue] = useState<CatalogueEntry[]>([]);
  const [manual, setManual] = useState<ManualServerDocument[]>([]);

  useEffect(() => {
    let shown = true;
    const isShown = () => shown;
    const countInstalled = () => {
      installedServers.entries().then((entries) => shown && setInstalledCount(entries.length), console.error);
    };
    const refresh = () => {
      countInstalled();
      void readStatusWhileConnecting((map) => setCounts(countStatuses(map)), isShown);
      loadCatalogue().then((list) => shown && setCatalogue(list), console.error);
      listManualServers().then((list) => shown && setManual(list), console.error);
    };
    refresh();
    const listeners: Promise<Unlisten>[] = [onServersChanged(refresh), installedServers.onChange(countInstalled)];
    return () => {
      shown = false;
      for (const listener of listeners) listener.then((stop) => stop(), console.error);
    };
  }, []);

  const items: { key: string; label: string; value: number; mark: ReactNode }[] = [
    { key: "available", label: "Available", value: catalogue.length + manual.length, mark: <Dot className="bg-gray-400" /> },
    { key: "installed", label: "Installed", value: installedCount + manual.length, mark: <Dot className="bg-gray-300" /> },
  ];
  if (counts.errors > 0) items.push({ key: "error", label: "Error", value: counts.errors, mark: <Dot className="bg-red-500" /> });
  if (counts.connecting > 0) {
    items.push({ key: "connecting", label: "Connecting", value: counts.connecting, mark: <LoaderCircle className="size-3 animate-spin" /> });
  }
  items.push({ key: "running", label: "Running", value: counts.runnings, mark: RUNNING_DOT });

  return (
    <TooltipProvider delayDuration={200}>
      <div data-testid="status-pill" className="flex h-6 items-center gap-2 rounded-full border px-3 text-xs">
        {items.map((item, index) => (
          <Fragment key={item.key}>
            {index > 0 && <Separator orientation="vertical" className="h-3" />}
            <Tooltip>
              <TooltipTrigger asChild>
                <span data-status={item.key} className="flex items-center gap-1.5">
                  {item.mark}
                  {item.value}
                </span>
              </TooltipTrigger>
              <TooltipContent side="left">{item.label}</TooltipContent>
            </Tooltip>
          </Fragment>
        ))}
      </div>
    </TooltipProvider>
  );
}
