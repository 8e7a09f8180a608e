import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { builtinCatalogue } from "../catalogue/catalogue";
import type { InstalledServer } from "../data/records";
import type { FakeBridge } from "../test/fake-bridge";
import { rowInView, rowTop, setListHeight } from "../test/list-layout";
import { loadPageModules } from "../test/page-modules";
import { builtinEntry, renderRoute, setUpServerPage, stubGatewayStatus } from "../test/render-route";
import { defaultRow } from "./server-rows";

const FIRST = builtinCatalogue.servers[0];
const GIT = builtinEntry("Git");
const GITHUB = builtinEntry("Github");
const TIME = builtinEntry("Time");

let bridge: FakeBridge;

function stored(entry = GIT, changes: Partial<InstalledServer> = {}): InstalledServer {
  return { ...defaultRow(entry), installed: true, enabled: true, autoUpdate: true, ...changes };
}

const rowNames = (panel: HTMLElement) =>
  within(panel)
    .queryAllByTestId("server-row")
    .map((row) => row.querySelector(".font-medium")!.textContent);

const panel = (name: "Available" | "Installed") => screen.getByRole("tabpanel", { name });

async function openPane(path = `/servers/${FIRST.id}`) {
  const router = renderRoute(path);
  await screen.findByRole("heading", { name: FIRST.name });
  return router;
}

async function openAvailable(path?: string) {
  await openPane(path);
  await waitFor(() => expect(within(panel("Available")).getAllByTestId("server-row").length).toBeGreaterThan(0));
}

beforeAll(loadPageModules);

beforeEach(() => {
  bridge = setUpServerPage();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("server list", () => {
  it("shows every catalogue server in catalogue order with its installed state and author", async () => {
    bridge.store("servers.json").set(GIT.id, stored(GIT, { metadata: { ...GIT, name: "Git (stored)" } }));
    bridge.store("servers.json").set("gone", stored({ ...GIT, id: "gone", name: "Gone" }));
    await openAvailable();

    const available = panel("Available");
    const rows = within(available).getAllByTestId("server-row");
    expect(rowNames(available)).toEqual(builtinCatalogue.servers.map((entry) => (entry.id === GIT.id ? "Git (stored)" : entry.name)));
    expect(rows[0]).toHaveAttribute("data-active", "true");
    expect(rows[1]).toHaveAttribute("data-active", "false");
    expect(rows[0]).toHaveAttribute("href", `/servers/${FIRST.id}`);
    expect(rows[0]).toHaveTextContent(`Uninstalled${FIRST.author!.name}`);
    const git = rows[builtinCatalogue.servers.indexOf(GIT)];
    expect(git).toHaveTextContent(`Installed${GIT.author!.name}`);
    expect(within(git).getByRole("button", { name: "Uninstall" })).toBeInTheDocument();
    expect(within(rows[0]).getByRole("button", { name: "Install" })).toBeInTheDocument();
  });

  it("searches names and authors as typed and switches to the Available tab", async () => {
    const user = userEvent.setup();
    await openPane(`/servers/${FIRST.id}?t=installed`);
    expect(screen.getByRole("tab", { name: "Installed" })).toHaveAttribute("aria-selected", "true");

    await user.type(screen.getByPlaceholderText("Search"), "GIT");
    expect(screen.getByRole("tab", { name: "Available" })).toHaveAttribute("aria-selected", "true");
    await waitFor(() => expect(rowNames(panel("Available"))).toEqual(["Git", "Github", "Gitlab"]));

    await user.clear(screen.getByPlaceholderText("Search"));
    await user.type(screen.getByPlaceholderText("Search"), "   ");
    expect(rowNames(panel("Available"))).toHaveLength(builtinCatalogue.servers.length);
  });

  describe("in a list taller than its view", () => {
    const list = () => within(panel("Available")).getByTestId("server-list");
    const activeRow = () => within(list()).queryAllByTestId("server-row").find((row) => row.dataset.active === "true");

    beforeEach(() => setListHeight(600));

    it("shows a search's first results after the list was scrolled to its end", async () => {
      const user = userEvent.setup();
      renderRoute(`/servers/${GIT.id}`);
      await screen.findByRole("heading", { name: GIT.name });
      // The list first brings the open server's row into view; that must not come after the
      // scroll below.
      await waitFor(() => expect(list().scrollTop).toBeGreaterThan(0));
      act(() => list().scrollTo({ top: list().scrollHeight }));
      expect(list().scrollTop).toBe(list().scrollHeight - list().clientHeight);

      await user.type(screen.getByPlaceholderText("Search"), "anthropic");
      await waitFor(() => expect(list().scrollTop).toBe(0));
      const rows = within(list()).getAllByTestId("server-row");
      const first = rows.find((row) => rowTop(row) === 0)!;
      expect(first).toHaveTextContent("AWS KB Retrieval");
      expect(rowInView(first)).toBe(true);
    });

    it("shows the open server's row when the search it was found by is cleared", async () => {
      const user = userEvent.setup();
      await openAvailable();
      await user.type(screen.getByPlaceholderText("Search"), "file");
      await waitFor(() => expect(rowNames(panel("Available"))).toEqual(["Filesystem"]));
      await user.click(within(list()).getByTestId("server-row"));
      await screen.findByRole("heading", { name: "Filesystem" });

      await user.clear(screen.getByPlaceholderText("Search"));
      await waitFor(() => expect(rowNames(panel("Available")).length).toBeGreaterThan(1));
      await waitFor(() => expect(activeRow()).toHaveTextContent("Filesystem"));
      expect(rowInView(activeRow()!)).toBe(true);
      expect(list().scrollTop).toBeGreaterThan(0);
    });
  });

  it("lists manual servers and then the installed catalogue servers on the Installed tab", async () => {
    bridge.store("mcp.json").set("fetch", { name: "fetch", enabled: true, configure: { command: "uvx", args: [] } });
    bridge.store("servers.json").set(TIME.id, stored(TIME, { enabled: false }));
    bridge.store("servers.json").set(GIT.id, stored(GIT));
    await openPane(`/servers/${FIRST.id}?t=installed`);

    const installed = panel("Installed");
    await waitFor(() => expect(within(installed).getByTestId("manual-server-row")).toHaveTextContent("fetch"));
    await waitFor(() => expect(rowNames(installed)).toEqual(["Git", "Time"]));
    const manual = within(installed).getByTestId("manual-server-row");
    expect(manual.compareDocumentPosition(within(installed).getAllByTestId("server-row")[0])).toBe(Node.DOCUMENT_POSITION_FOLLOWING);
  });

  it("shows each server's gateway status as its dot", async () => {
    bridge.store("mcp.json").set("fetch", { name: "fetch", enabled: true, configure: { command: "uvx", args: [] } });
    stubGatewayStatus([
      { id: FIRST.id, status: "running" },
      { id: GIT.id, status: "connecting" },
      { id: GITHUB.id, status: "error" },
      { id: TIME.id, status: "stopped" },
      { id: "fetch", status: "running" },
    ]);
    vi.spyOn(Math, "random").mockReturnValue(0);
    await openAvailable();
    const rows = screen.getAllByTestId("server-row");
    const dotOf = (entry: { id: string }) => within(rows[builtinCatalogue.servers.findIndex((e) => e.id === entry.id)]).getByRole("img");

    await waitFor(() => expect(dotOf(FIRST)).toHaveAccessibleName("running"));
    expect(dotOf(GIT)).toHaveAccessibleName("connecting");
    expect(dotOf(GITHUB)).toHaveAccessibleName("error");
    expect(dotOf(TIME)).toHaveAccessibleName("stopped");
    expect(dotOf(builtinEntry("Slack"))).toHaveAccessibleName("not installed or disabled");

    fireEvent.mouseDown(screen.getByRole("tab", { name: "Installed" }));
    const manual = await screen.findByTestId("manual-server-row");
    expect(within(manual).getByRole("img")).toHaveAccessibleName("running");
  });

  it("shows the status text as the dot's tooltip", async () => {
    const user = userEvent.setup();
    await openAvailable();
    await user.hover(within(screen.getAllByTestId("server-row")[1]).getByRole("img"));
    expect(await screen.findByRole("tooltip")).toHaveTextContent("not installed or disabled");
  });

  it("re-reads its rows as soon as a row's button is used", async () => {
    bridge.command("install", () => new Promise(() => {}));
    await openAvailable();
    bridge.store("servers.json").set(GIT.id, stored(GIT));
    const git = screen.getAllByTestId("server-row")[builtinCatalogue.servers.indexOf(GIT)];
    fireEvent.click(within(git).getByRole("button", { name: "Install" }));
    await waitFor(() => expect(within(git).getByText("Installed")).toBeInTheDocument());
  });
});
