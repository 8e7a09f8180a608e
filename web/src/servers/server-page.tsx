import { useNavigate, useParams } from "@tanstack/react-router";
import { useCallback, useEffect, useRef, useState } from "react";
import { catalogueReadAhead, loadCatalogue } from "../catalogue/catalogue";
import type { CatalogueEntry, PropertyValue } from "../catalogue/types";
import { lazyDialog } from "../components/ui/lazy-dialog";
import { toast } from "../components/ui/toaster";
import { uninstall } from "../data/commands";
import type { InstalledServer } from "../data/records";
import { reloadGateway } from "../data/reload-gateway";
import { installedServers, takeInstalledServersAhead } from "../data/stores";
import { sameJson } from "../lib/same-json";
import { EmptyPanel } from "../shell/empty-panel";
import { laterModules } from "../shell/later-modules";
import { ServerDetails } from "./server-details";
import { disabledRecord, emptyRecord, enabledRecord, removeInstalledServer, requiresNoSettings } from "./server-records";
import { ServersPane } from "./servers-pane";
import { clearSettingError, settingDefaults, type SettingErrors, type SettingValues } from "./settings/setting-values";
import { useInstallFlow } from "./use-install-flow";
import { useServerStatus } from "./use-server-status";

const InstallDialog = lazyDialog(laterModules.installDialog, (module) => module.InstallDialog);
// The settings check and its schema library load with the first submission.
const settingsChecker = () => laterModules.settingsCheck().then((module) => module.checkSettings);

function pageValues(entry: CatalogueEntry, record: InstalledServer | undefined): SettingValues {
  const defaults = settingDefaults(entry);
  return record ? { ...defaults, ...record.args } : defaults;
}

// The page as the window's reads ahead found it, when both have come by the page's first drawing:
// that drawing then shows the server and the list's rows without waiting for reads of its own.
function drawnAhead(serverId: string) {
  const stored = takeInstalledServersAhead();
  const entry = catalogueReadAhead()?.find((candidate) => candidate.id === serverId);
  if (!stored || !entry) return undefined;
  const record = stored.find(([id]) => id === serverId)?.[1];
  return { entry, record, values: pageValues(entry, record), stored };
}

// Keeps the state's value when the new one holds the same data, so that a read that finds
// what the page shows draws nothing again.
function unlessSame<T>(next: T) {
  return (previous: T) => (sameJson(previous, next) ? previous : next);
}

// The page of one catalogue server with the server list beside it.
export function ServerPage() {
  const { serverId } = useParams({ from: "/servers/$serverId" });
  const navigate = useNavigate();
  const [ahead] = useState(() => drawnAhead(serverId));
  const [entry, setEntry] = useState<CatalogueEntry | undefined>(ahead?.entry);
  // The stored record as the page knows it; none stands for the empty record.
  const [stored, setStored] = useState<InstalledServer | undefined>(ahead?.record);
  const [values, setValues] = useState<SettingValues>(ahead?.values ?? {});
  const [errors, setErrors] = useState<SettingErrors>({});
  const [semaphore, setSemaphore] = useState("");
  const statusMap = useServerStatus(serverId);
  // The server shown now: a flow that ends later changes the page only for its own server.
  const shownId = useRef(serverId);
  // The first reads of a page drawn from the reads ahead find what it shows: nothing to clear.
  const keepShown = useRef(ahead !== undefined);

  useEffect(() => {
    shownId.current = serverId;
    let current = true;
    const fromAhead = keepShown.current;
    if (fromAhead) keepShown.current = false;
    else {
      setStored(undefined);
      setErrors({});
    }
    // The stored record is read beside the catalogue, not after it; an id outside the catalogue
    // leaves its answer unused.
    const reading = installedServers.get(serverId);
    reading.catch(() => {});
    void loadCatalogue().then((list) => {
      if (!current) return;
      const found = list.find((candidate) => candidate.id === serverId);
      if (!found) {
        if (list[0]) void navigate({ to: "/servers/$serverId", params: { serverId: list[0].id }, search: { t: "installed" } });
        return;
      }
      setEntry(found);
      reading.then(
        (record) => {
          if (!current) return;
          // A record gone since the read ahead leaves the page; otherwise none read keeps what a
          // flow may have written meanwhile.
          if (record || fromAhead) setStored(unlessSame<InstalledServer | undefined>(record));
          setValues(unlessSame(pageValues(found, record)));
        },
        (error) => {
          console.error(error);
          if (current) setValues(unlessSame(pageValues(found, undefined)));
        },
      );
    });
    return () => {
      current = false;
    };
  }, [serverId, navigate]);

  const showWritten = useCallback((record: InstalledServer) => {
    if (shownId.current === record.metadata.id) setStored(record);
  }, []);
  const finished = useCallback(() => setSemaphore(String(Date.now())), []);
  const installFlow = useInstallFlow({ onWritten: showWritten, onFinished: finished });

  const uninstallFlow = useCallback(
    async (id: string) => {
      let deleted: InstalledServer | undefined;
      try {
        deleted = await removeInstalledServer(installedServers, id);
      } catch (error) {
        console.error(error);
        return;
      }
      if (deleted && shownId.current === id) setStored(undefined);
      uninstall(id).then(console.log, console.error);
      finished();
    },
    [finished],
  );
  const installRow = useCallback((row: InstalledServer) => void installFlow.install(row), [installFlow.install]);
  const uninstallRow = useCallback((row: InstalledServer) => void uninstallFlow(row.metadata.id), [uninstallFlow]);

  if (!entry) return <EmptyPanel />;
  const record = stored ?? emptyRecord(entry);

  // Writes the page's server record, then the toast, the page record and a gateway restart.
  const write = async (written: InstalledServer, message: string) => {
    try {
      await installedServers.set(entry.id, written);
    } catch (error) {
      console.error(error);
      return;
    }
    toast.success(message);
    if (shownId.current === entry.id) setStored(written);
    reloadGateway();
  };

  const submitSettings = async () => {
    if (!record.installed) {
      toast.error("Server not installed, please install it first.");
      return;
    }
    const check = (await settingsChecker())(entry, values);
    if (shownId.current === entry.id) setErrors(check.errors);
    if (check.success) await write(enabledRecord(record, entry, values), "Settings updated");
  };

  const changeSetting = (name: string, value: PropertyValue | undefined) => {
    setValues((old) => {
      const changed = { ...old };
      if (value === undefined) delete changed[name];
      else changed[name] = value;
      return changed;
    });
    setErrors((old) => clearSettingError(entry, old, name));
  };

  return (
    <div className="flex h-full">
      <ServersPane
        firstStored={ahead?.stored}
        semaphore={semaphore}
        serversState={statusMap}
        onInstall={installRow}
        onUninstall={uninstallRow}
      >
        <ServerDetails
          entry={entry}
          record={record}
          status={statusMap.get(entry.id)?.status}
          values={values}
          errors={errors}
          onChange={changeSetting}
          onSubmit={() => void submitSettings()}
          onInstall={() => void installFlow.install({ ...record, metadata: entry })}
          onDisable={() => void write(disabledRecord(record), "Server disabled")}
          onEnable={() => (requiresNoSettings(entry) ? void write(enabledRecord(record, entry), "Server enabled") : void submitSettings())}
          onUninstall={() => void uninstallFlow(entry.id)}
        />
      </ServersPane>
      <InstallDialog {...installFlow.dialog} onOpenChange={installFlow.setOpen} />
    </div>
  );
}
