import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { builtinCatalogue } from "../catalogue/catalogue";
import type { CatalogueEntry } from "../catalogue/types";
import type { InstalledServer } from "../data/records";
import type { FakeBridge } from "../test/fake-bridge";
import { loadPageModules } from "../test/page-modules";
import { builtinEntry, renderRoute, setUpServerPage } from "../test/render-route";

const FIRST = builtinCatalogue.servers[0]; // needs its API key
const EXCEL = builtinEntry("Excel"); // needs no settings
const GIT = builtinEntry("Git");

let bridge: FakeBridge;

function record(entry: CatalogueEntry, changes: Partial<InstalledServer> = {}): InstalledServer {
  return { installed: true, enabled: true, autoUpdate: true, args: {}, metadata: entry, ...changes };
}

// The install dialog hides the rest of the page from role queries.
const detail = () => screen.getByRole("heading", { level: 1, hidden: true }).parentElement!;
const detailButton = (name: string) => within(detail()).getByText(name, { selector: "button" });
const storedRecord = (entry: CatalogueEntry) => bridge.store("servers.json").get(entry.id) as InstalledServer | undefined;
const rowOf = (entry: CatalogueEntry) => screen.getAllByTestId("server-row")[builtinCatalogue.servers.findIndex((e) => e.id === entry.id)];
const commandsCalled = () => bridge.calls.map((call) => call.cmd).filter((cmd) => !cmd.startsWith("plugin:") && cmd !== "read_servers");

async function openPage(entry: CatalogueEntry) {
  renderRoute(`/servers/${entry.id}`);
  await screen.findByRole("heading", { name: entry.name });
}

// An install whose answer and output the test gives.
function pendingInstall() {
  let answer: (text: string) => void = () => {};
  const answered = new Promise<string>((resolve) => (answer = resolve));
  bridge.command("install", () => answered);
  const channelId = () => Number(String(bridge.callsOf("install")[0].channel).replace("__CHANNEL__:", ""));
  return { answer, channelId };
}

beforeAll(loadPageModules);

beforeEach(() => {
  bridge = setUpServerPage();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("install", () => {
  it("streams the installer's output in order and shows Installing until the answer", async () => {
    const install = pendingInstall();
    await openPage(EXCEL);
    fireEvent.click(detailButton("Install"));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Installing MCP")).toBeInTheDocument();
    expect(within(dialog).getByRole("button", { name: "Installing" })).toBeDisabled();
    await waitFor(() => expect(bridge.callsOf("install")).toHaveLength(1));
    expect(bridge.callsOf("install")[0].metadata).toEqual(EXCEL);
    expect(String(bridge.callsOf("install")[0].channel)).toMatch(/^__CHANNEL__:\d+$/);

    act(() => {
      bridge.deliver(install.channelId(), { index: 1, message: "added 3 packages\n" });
      bridge.deliver(install.channelId(), { index: 0, message: "npm install\r" });
    });
    expect(screen.getByTestId("install-log").querySelector("pre")!.textContent).toBe("npm install\radded 3 packages\n");
  });

  it.each<[string, CatalogueEntry, boolean]>([
    ["a server needing no settings is stored enabled and the gateway restarted", EXCEL, true],
    ["a server needing settings is stored disabled", FIRST, false],
  ])("from the page: %s", async (_case, entry, enabled) => {
    const install = pendingInstall();
    await openPage(entry);
    fireEvent.click(detailButton("Install"));
    await waitFor(() => expect(bridge.callsOf("install")).toHaveLength(1));
    vi.useFakeTimers();
    await act(async () => install.answer("installed"));
    await act(() => vi.advanceTimersByTimeAsync(0));

    expect(storedRecord(entry)).toEqual({ installed: true, enabled, autoUpdate: true, args: {}, metadata: entry });
    expect(bridge.callsOf("reload")).toHaveLength(enabled ? 1 : 0);
    expect(detailButton(enabled ? "Disable" : "Enable")).toBeInTheDocument();

    await act(() => vi.advanceTimersByTimeAsync(1499));
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    expect(screen.queryByText("Server installed")).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(screen.queryByRole("dialog")).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(screen.getByText("Server installed")).toBeInTheDocument();
  });

  it("from a list row stores autoUpdate false and opens that server's page", async () => {
    await openPage(FIRST);
    // The list beside the page is read on its own: wait for its rows.
    await screen.findAllByTestId("server-row", {}, { timeout: 5000 });
    fireEvent.click(within(rowOf(EXCEL)).getByText("Install", { selector: "button" }));
    await screen.findByRole("heading", { name: EXCEL.name, hidden: true });
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    await waitFor(() => expect(storedRecord(EXCEL)).toEqual({ installed: true, enabled: true, autoUpdate: false, args: {}, metadata: EXCEL }));
    expect(await screen.findByText("Server installed", {}, { timeout: 3000 })).toBeInTheDocument();
    // The list is read again after the store changed: wait for the row to come back.
    await waitFor(() => expect(within(rowOf(EXCEL)).getByText("Installed")).toBeInTheDocument());
  });

  it("reports a failed install and writes nothing", async () => {
    bridge.command("install", () => "failed");
    await openPage(EXCEL);
    fireEvent.click(detailButton("Install"));
    expect(await screen.findByText("Installation failed")).toBeInTheDocument();
    expect(within(screen.getByRole("dialog")).getByRole("button", { name: "Failed" })).toBeEnabled();
    expect(storedRecord(EXCEL)).toBeUndefined();
    expect(commandsCalled()).toEqual(["install"]);
  });

  it("goes on after the dialog was closed while installing", async () => {
    const install = pendingInstall();
    await openPage(EXCEL);
    fireEvent.click(detailButton("Install"));
    fireEvent.click(within(await screen.findByRole("dialog")).getByRole("button", { name: "Close" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await act(async () => install.answer("installed"));
    await waitFor(() => expect(storedRecord(EXCEL)?.enabled).toBe(true));
    expect(await screen.findByText("Server installed", {}, { timeout: 3000 })).toBeInTheDocument();
  });
});

describe("enable, disable and settings", () => {
  it("disables keeping the stored entry, and enables with the current entry and the stored settings", async () => {
    const old = { ...EXCEL, description: "older" };
    bridge.store("servers.json").set(EXCEL.id, record(old, { autoUpdate: false, args: { pagingCellsLimit: "10" } }));
    await openPage(EXCEL);
    fireEvent.click(await waitFor(() => detailButton("Disable")));
    expect(await screen.findByText("Server disabled")).toBeInTheDocument();
    expect(storedRecord(EXCEL)).toEqual(record(old, { enabled: false, autoUpdate: false, args: { pagingCellsLimit: "10" } }));
    expect(bridge.callsOf("reload")).toHaveLength(1);

    fireEvent.click(detailButton("Enable"));
    expect(await screen.findByText("Server enabled")).toBeInTheDocument();
    expect(detailButton("Disable")).toBeInTheDocument();
    expect(storedRecord(EXCEL)).toEqual(record(EXCEL, { autoUpdate: false, args: { pagingCellsLimit: "10" } }));
    expect(bridge.callsOf("reload")).toHaveLength(2);
  });

  it("enables a server that needs settings through the settings form", async () => {
    bridge.store("servers.json").set(FIRST.id, record(FIRST, { enabled: false, args: { apiKey: "k" } }));
    await openPage(FIRST);
    await waitFor(() => expect(screen.getByLabelText("API Key")).toHaveValue("k"));
    fireEvent.click(detailButton("Enable"));
    expect(await screen.findByText("Settings updated")).toBeInTheDocument();
    expect(screen.queryByText("Server enabled")).toBeNull();
    expect(storedRecord(FIRST)).toEqual(record(FIRST, { args: { apiKey: "k" } }));
  });

  it("leaves a server that needs settings disabled while its values fail", async () => {
    bridge.store("servers.json").set(FIRST.id, record(FIRST, { enabled: false }));
    await openPage(FIRST);
    fireEvent.click(await waitFor(() => detailButton("Enable")));
    expect(await screen.findByText("Required")).toBeInTheDocument();
    expect(storedRecord(FIRST)?.enabled).toBe(false);
    expect(bridge.callsOf("reload")).toHaveLength(0);
  });
});

describe("uninstall", () => {
  it.each<[string, boolean, string[]]>([
    ["an enabled server restarts the gateway before removing the package", true, ["reload", "uninstall"]],
    ["a disabled server only removes the package", false, ["uninstall"]],
  ])("from the page: %s", async (_case, enabled, commands) => {
    bridge.store("servers.json").set(EXCEL.id, record(EXCEL, { enabled }));
    await openPage(EXCEL);
    fireEvent.click(await waitFor(() => detailButton("Uninstall")));
    expect(await screen.findByText("Server uninstalled")).toBeInTheDocument();
    await waitFor(() => expect(commandsCalled()).toEqual(commands));
    expect(bridge.callsOf("uninstall")).toEqual([{ id: EXCEL.id }]);
    expect(storedRecord(EXCEL)).toBeUndefined();
    expect(detailButton("Install")).toBeInTheDocument();
  });

  it("from a list row removes that server and says so even when nothing was stored", async () => {
    bridge.store("servers.json").set(GIT.id, record(GIT));
    await openPage(FIRST);
    await waitFor(() => expect(within(rowOf(GIT)).getByText("Installed")).toBeInTheDocument());
    bridge.store("servers.json").delete(GIT.id);
    fireEvent.click(within(rowOf(GIT)).getByText("Uninstall", { selector: "button" }));
    expect(await screen.findByText("Server uninstalled")).toBeInTheDocument();
    await waitFor(() => expect(commandsCalled()).toEqual(["uninstall"]));
    await waitFor(() => expect(within(rowOf(GIT)).getByText("Uninstalled")).toBeInTheDocument());
  });
});
