import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { builtinCatalogue, catalogueReadAhead, loadCatalogueAhead } from "../catalogue/catalogue";
import type { CatalogueEntry } from "../catalogue/types";
import type { InstalledServer } from "../data/records";
import { readInstalledServersAhead } from "../data/stores";
import { firstServerPageMark } from "../shell/first-page-mark";
import type { FakeBridge } from "../test/fake-bridge";
import { loadPageModules } from "../test/page-modules";
import { builtinEntry, renderRoute, setUpServerPage, stubGatewayStatus } from "../test/render-route";

const FIRST = builtinCatalogue.servers[0];
const CLICKHOUSE = builtinEntry("Clickhouse");
const WCGW = builtinEntry("WCGW");
const TIME = builtinEntry("Time");
const FILESYSTEM = builtinEntry("Filesystem");

let bridge: FakeBridge;

function record(entry: CatalogueEntry, changes: Partial<InstalledServer> = {}): InstalledServer {
  return { installed: true, enabled: true, autoUpdate: true, args: {}, metadata: entry, ...changes };
}

async function openPage(entry: CatalogueEntry) {
  const router = renderRoute(`/servers/${entry.id}`);
  await screen.findByRole("heading", { name: entry.name });
  return router;
}

const field = (label: string) => screen.getByLabelText(label);
// Role queries over the whole page with its server list are slow in jsdom.
const updateButton = () => screen.getByText("Update settings", { selector: "button" });
const detail = () => screen.getByRole("heading", { level: 1 }).parentElement!;

beforeAll(loadPageModules);

beforeEach(() => {
  bridge = setUpServerPage();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("server page", () => {
  it("shows the entry with its repository link, author, description and status", async () => {
    stubGatewayStatus([{ id: FIRST.id, status: "running" }]);
    await openPage(FIRST);
    const repository = within(detail()).getByRole("link", { name: "Repository" });
    expect(repository).toHaveAttribute("href", FIRST.url);
    expect(repository).toHaveAttribute("target", "_blank");
    expect(within(detail()).getByText(FIRST.author!.name, { selector: "span" })).toBeInTheDocument();
    expect(within(detail()).getByTestId("markdown-description")).toBeInTheDocument();
    await waitFor(() => expect(within(detail()).getByRole("img")).toHaveAccessibleName("running"));
  });

  it.each<[string, InstalledServer | undefined, string[]]>([
    ["no record", undefined, ["Install"]],
    ["an enabled record", record(FIRST), ["Disable", "Uninstall"]],
    ["a disabled record", record(FIRST, { enabled: false }), ["Enable", "Uninstall"]],
  ])("offers the buttons for %s", async (_case, stored, labels) => {
    if (stored) bridge.store("servers.json").set(FIRST.id, stored);
    await openPage(FIRST);
    await waitFor(() =>
      expect(
        within(detail())
          .getAllByRole("button")
          .map((button) => button.textContent)
          .filter((text) => text !== "Update settings" && text !== "Settings"),
      ).toEqual(labels),
    );
  });

  it("marks the first page shown with its server and rows once, for the start-up measurement", async () => {
    performance.clearMarks(firstServerPageMark);
    const router = await openPage(FIRST);
    // The list's rows may come a moment after the server.
    await waitFor(() => expect(performance.getEntriesByName(firstServerPageMark)).toHaveLength(1));
    await act(() => router.navigate({ to: "/servers/$serverId", params: { serverId: TIME.id } }));
    await screen.findByRole("heading", { name: TIME.name });
    expect(performance.getEntriesByName(firstServerPageMark)).toHaveLength(1);
  });

  it("sends an id outside the catalogue to the first entry's page on its Installed tab", async () => {
    const router = renderRoute("/servers/not-in-the-catalogue");
    await screen.findByRole("heading", { name: FIRST.name });
    expect(router.state.location.pathname).toBe(`/servers/${FIRST.id}`);
    expect(router.state.location.search).toEqual({ t: "installed" });
    expect(screen.getByRole("tab", { name: "Installed" })).toHaveAttribute("aria-selected", "true");
  });

  it("re-reads the status at servers-changed", async () => {
    await openPage(FIRST);
    stubGatewayStatus([{ id: FIRST.id, status: "error" }]);
    act(() => bridge.emit("servers-changed", "changed"));
    await waitFor(() => expect(within(detail()).getByRole("img")).toHaveAccessibleName("error"));
    expect(console.log).toHaveBeenCalledWith("servers-changed");
  });

  it("stops listening to servers-changed when the page is left", async () => {
    const router = await openPage(FIRST);
    const listening = bridge.listenerCount("servers-changed");
    await act(() => router.navigate({ to: "/connects" }));
    await waitFor(() => expect(bridge.listenerCount("servers-changed")).toBe(listening - 2));
  });

  it("keeps the server list's state when another server's page is opened", async () => {
    const user = userEvent.setup({ delay: null, pointerEventsCheck: 0 });
    const router = await openPage(FIRST);
    await user.type(screen.getByPlaceholderText("Search"), "click");
    fireEvent.click(await screen.findByText("Clickhouse"));
    await screen.findByRole("heading", { name: "Clickhouse" });
    expect(router.state.location.pathname).toBe(`/servers/${CLICKHOUSE.id}`);
    expect(screen.getByPlaceholderText("Search")).toHaveValue("click");
    expect(screen.getAllByTestId("server-row")).toHaveLength(1);
    expect(screen.getByTestId("server-row")).toHaveAttribute("data-active", "true");
  });
});

describe("the window's first page", () => {
  // Starts the reads the window makes before its page's code has loaded, as it starts, and waits
  // until both have come.
  async function readAhead() {
    loadCatalogueAhead();
    await readInstalledServersAhead();
    await waitFor(() => expect(catalogueReadAhead()).toBeDefined());
  }

  it("is drawn from the reads made ahead, with its record, settings and rows, before any read of its own", async () => {
    bridge.store("servers.json").set(CLICKHOUSE.id, record(CLICKHOUSE, { enabled: false, args: { CLICKHOUSE_HOST: "h" } }));
    await readAhead();
    // From here on the bridge answers nothing: what the page shows can only come from the reads ahead.
    vi.spyOn(bridge, "invoke").mockImplementation(() => new Promise(() => {}));
    renderRoute(`/servers/${CLICKHOUSE.id}`);
    await screen.findByRole("heading", { name: CLICKHOUSE.name });
    expect(field("Host")).toHaveValue("h");
    expect(within(detail()).getByText("Enable", { selector: "button" })).toBeInTheDocument();
    expect(screen.getAllByTestId("server-row").length).toBeGreaterThan(2);
  });

  it("drops a record removed after the reads ahead once its own read finds it gone", async () => {
    bridge.store("servers.json").set(CLICKHOUSE.id, record(CLICKHOUSE));
    await readAhead();
    bridge.store("servers.json").delete(CLICKHOUSE.id);
    await openPage(CLICKHOUSE);
    await waitFor(() => expect(within(detail()).getByText("Install", { selector: "button" })).toBeInTheDocument());
  });

  it("is read afresh when opened again, after the reads ahead were taken", async () => {
    await readAhead();
    const router = await openPage(CLICKHOUSE);
    expect(within(detail()).getByText("Install", { selector: "button" })).toBeInTheDocument();
    bridge.store("servers.json").set(CLICKHOUSE.id, record(CLICKHOUSE, { args: { CLICKHOUSE_HOST: "written" } }));
    await act(() => router.navigate({ to: "/connects" }));
    await act(() => router.navigate({ to: "/servers/$serverId", params: { serverId: CLICKHOUSE.id } }));
    await waitFor(() => expect(field("Host")).toHaveValue("written"));
    expect(within(detail()).getByText("Disable", { selector: "button" })).toBeInTheDocument();
  });
});

describe("settings form", () => {
  it("pre-fills defaults and lets stored values win", async () => {
    bridge.store("servers.json").set(CLICKHOUSE.id, record(CLICKHOUSE, { args: { CLICKHOUSE_CONNECT_TIMEOUT: 60, CLICKHOUSE_HOST: "h" } }));
    await openPage(CLICKHOUSE);
    await waitFor(() => expect(field("Host")).toHaveValue("h"));
    expect(field("Port")).toHaveValue(8123);
    expect(field("Connect Timeout")).toHaveValue(60);
    expect(field("Send/Receive Timeout")).toHaveValue(30);
    expect(field("Secure")).toBeChecked();
    expect(field("Password")).toHaveAttribute("type", "password");
    expect(field("User")).toHaveValue("");
  });

  it("asks for the stored record while the catalogue is still being read", async () => {
    bridge.store("servers.json").set(CLICKHOUSE.id, record(CLICKHOUSE, { args: { CLICKHOUSE_HOST: "h" } }));
    let answer: (text: string) => void = () => {};
    bridge.command("read_servers", () => new Promise((resolve) => (answer = resolve)));
    renderRoute(`/servers/${CLICKHOUSE.id}`);
    await waitFor(() => expect(bridge.callsOf("plugin:store|get")).toContainEqual(expect.objectContaining({ key: CLICKHOUSE.id })));
    expect(screen.queryByRole("heading", { name: CLICKHOUSE.name })).toBeNull();
    answer("");
    await waitFor(() => expect(field("Host")).toHaveValue("h"));
  });

  it("refuses to store settings of a server that is not installed", async () => {
    const user = userEvent.setup({ delay: null, pointerEventsCheck: 0 });
    await openPage(FIRST);
    await user.type(field("API Key"), "k");
    await user.click(updateButton());
    expect(await screen.findByText("Server not installed, please install it first.")).toBeInTheDocument();
    expect(field("API Key")).toHaveValue("k");
    expect(bridge.callsOf("plugin:store|set")).toHaveLength(0);
  });

  it("shows every message at its field and stores nothing until the values pass", async () => {
    const user = userEvent.setup({ delay: null, pointerEventsCheck: 0 });
    bridge.store("servers.json").set(CLICKHOUSE.id, record(CLICKHOUSE, { enabled: false, autoUpdate: false }));
    await openPage(CLICKHOUSE);
    await waitFor(() => expect(field("Port")).toHaveValue(8123));
    await user.clear(field("Port"));
    await user.type(field("Port"), "-1");
    await user.type(field("User"), "   ");
    await user.click(updateButton());

    expect(await screen.findAllByText("Required")).toHaveLength(2);
    expect(screen.getByText("Number must be greater than or equal to 0")).toBeInTheDocument();
    expect(screen.getByText("String must contain at least 1 character(s)")).toBeInTheDocument();
    expect(bridge.callsOf("plugin:store|set")).toHaveLength(0);

    await user.type(field("User"), "x");
    expect(screen.queryByText("String must contain at least 1 character(s)")).toBeNull();
    await user.clear(field("Port"));
    await user.type(field("Port"), "31");
    await user.type(field("Host"), "localhost");
    await user.type(field("Password"), " p ");
    await user.click(updateButton());

    expect(await screen.findByText("Settings updated")).toBeInTheDocument();
    expect(bridge.store("servers.json").get(CLICKHOUSE.id)).toEqual({
      installed: true,
      enabled: true,
      autoUpdate: false,
      metadata: CLICKHOUSE,
      args: {
        CLICKHOUSE_HOST: "localhost",
        CLICKHOUSE_PORT: 31,
        CLICKHOUSE_USER: "   x",
        CLICKHOUSE_PASSWORD: " p ",
        CLICKHOUSE_SECURE: true,
        CLICKHOUSE_VERIFY: true,
        CLICKHOUSE_CONNECT_TIMEOUT: 30,
        CLICKHOUSE_SEND_RECEIVE_TIMEOUT: 30,
      },
    });
    expect(bridge.callsOf("reload")).toHaveLength(1);
    expect(within(detail()).getByRole("button", { name: "Disable" })).toBeInTheDocument();
  });

  it("shows the alternatives' message and clears it when one of their keys changes", async () => {
    const user = userEvent.setup({ delay: null, pointerEventsCheck: 0 });
    bridge.store("servers.json").set(WCGW.id, record(WCGW, { enabled: false }));
    await openPage(WCGW);
    await user.click(updateButton());
    expect(await screen.findByText("You must provide either Anthropic or OpenAI API key")).toBeInTheDocument();
    await user.type(field("OpenAI API Key"), "sk");
    expect(screen.queryByText("You must provide either Anthropic or OpenAI API key")).toBeNull();
  });

  it("keeps a multi-line value whole and a hidden default among the stored values", async () => {
    const user = userEvent.setup({ delay: null, pointerEventsCheck: 0 });
    bridge.store("servers.json").set(FILESYSTEM.id, record(FILESYSTEM, { enabled: false, args: { gone: "kept" } }));
    await openPage(FILESYSTEM);
    await user.type(field("Allowed Directories"), "/a{Enter}/b");
    await user.click(updateButton());
    await screen.findByText("Settings updated");
    expect((bridge.store("servers.json").get(FILESYSTEM.id) as InstalledServer).args).toEqual({ allowedDirectories: "/a\n/b", gone: "kept" });
  });

  it("shows no settings section when every property is hidden", async () => {
    await openPage(TIME);
    expect(screen.queryByRole("tab", { name: "Settings" })).toBeNull();
    expect(screen.queryByText("Update settings")).toBeNull();
  });
});
