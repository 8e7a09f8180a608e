import { LayoutGrid } from "lucide-react";
import { Fragment, type ReactElement } from "react";
import type { CatalogueEntry, PropertyValue } from "../catalogue/types";
import { Button } from "../components/ui/button";
import { Separator } from "../components/ui/separator";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../components/ui/tabs";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "../components/ui/tooltip";
import type { InstalledServer } from "../data/records";
import { MarkdownDescription } from "../markdown/markdown-description";
import type { SettingErrors, SettingValues } from "./settings/setting-values";
import { hasVisibleSettings, SettingsForm } from "./settings/settings-form";
import { StatusDot } from "./status-dot";

export interface ServerActions {
  onInstall: () => void;
  onEnable: () => void;
  onDisable: () => void;
  onUninstall: () => void;
}

interface ServerDetailsProps extends ServerActions {
  entry: CatalogueEntry;
  record: InstalledServer;
  status?: string;
  values: SettingValues;
  errors: SettingErrors;
  onChange: (name: string, value: PropertyValue | undefined) => void;
  onSubmit: () => void;
}

function WithTooltip({ text, children }: { text: string; children: ReactElement }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent side="top">{text}</TooltipContent>
    </Tooltip>
  );
}

function actionsFor(record: InstalledServer, actions: ServerActions): [string, () => void][] {
  if (!record.installed) return [["Install", actions.onInstall]];
  return [record.enabled ? ["Disable", actions.onDisable] : ["Enable", actions.onEnable], ["Uninstall", actions.onUninstall]];
}

// The detail area of a server page: what the server is, its buttons and its settings.
export function ServerDetails({ entry, record, status, values, errors, onChange, onSubmit, ...actions }: ServerDetailsProps) {
  return (
    <TooltipProvider delayDuration={200}>
      <div className="flex min-w-0 flex-1 flex-col">
        <div className="flex h-9 shrink-0 items-center gap-2 border-b px-4 text-sm">
          <LayoutGrid className="size-4" />
          <span className="truncate">{entry.name}</span>
        </div>
        <div className="flex min-h-0 flex-col gap-3 overflow-y-auto px-8 py-6 [scrollbar-width:none] *:shrink-0">
          <h1 className="text-3xl font-extrabold text-foreground">{entry.name}</h1>
          <div className="flex h-4 items-center gap-2 text-xs">
            <StatusDot status={status} />
            <WithTooltip text="Repository">
              <a href={entry.url} target="_blank" className="underline underline-offset-2">
                Repository
              </a>
            </WithTooltip>
            {entry.author && (
              <>
                <Separator orientation="vertical" />
                <WithTooltip text={entry.author.name}>
                  <span className="truncate">{entry.author.name}</span>
                </WithTooltip>
              </>
            )}
          </div>
          <MarkdownDescription description={entry.description} />
          <div className="flex h-8 items-center gap-2">
            {actionsFor(record, actions).map(([label, onClick], index) => (
              <Fragment key={label}>
                {index > 0 && <Separator orientation="vertical" className="h-4" />}
                <Button variant="secondary" size="sm" onClick={onClick}>
                  {label}
                </Button>
              </Fragment>
            ))}
          </div>
          {hasVisibleSettings(entry) && (
            <Tabs defaultValue="settings">
              <TabsList className="grid grid-cols-5">
                <TabsTrigger value="settings">Settings</TabsTrigger>
                <TabsTrigger value="none" disabled className="col-span-4" aria-hidden />
              </TabsList>
              <TabsContent value="settings" className="max-h-[calc(100vh-22rem)] overflow-y-auto [scrollbar-width:none]">
                <SettingsForm entry={entry} values={values} errors={errors} onChange={onChange} onSubmit={onSubmit} />
              </TabsContent>
            </Tabs>
          )}
        </div>
      </div>
    </TooltipProvider>
  );
}
