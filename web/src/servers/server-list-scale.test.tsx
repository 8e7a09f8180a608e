import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement, type ComponentProps } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { CatalogueEntry } from "../catalogue/types";
import type { InstalledServer } from "../data/records";
import type { FakeBridge } from "../test/fake-bridge";
import { rowInView, rowTop, setListHeight, STRIDE_PX } from "../test/list-layout";
import { loadPageModules } from "../test/page-modules";
import { renderRoute, setUpServerPage, stubGatewayStatus } from "../test/render-route";
import { defaultRow } from "./server-rows";

// Renders of each server row's link, by server id.
const rowRenders = vi.hoisted(() => new Map<string, number>());

vi.mock("@tanstack/react-router", async (importOriginal) => {
  const router = await importOriginal<typeof import("@tanstack/react-router")>();
  function CountingLink(props: ComponentProps<typeof router.Link>) {
    const id = (props.params as { serverId?: string } | undefined)?.serverId;
    if (id && (props as Record<string, unknown>)["data-testid"] === "server-row") rowRenders.set(id, (rowRenders.get(id) ?? 0) + 1);
    return createElement(router.Link, props);
  }
  return { ...router, Link: CountingLink };
});

const COUNT = 1000;
const VIEW_PX = 600;
// The rows a view of VIEW_PX can show, and the few drawn beyond each edge.
const MOST_DRAWN = Math.ceil(VIEW_PX / STRIDE_PX) + 1 + 2 * 4;

// Names in no alphabetical order, so that catalogue order shows; every 97th server is by one author.
const CATALOGUE: CatalogueEntry[] = Array.from({ length: COUNT }, (_, index) => {
  const number = (index * 389) % COUNT;
  return {
    id: `scale-${index}`,
    name: `Tool ${number}`,
    package: `tool-${index}`,
    type: "javascript",
    description: `Server number ${number}`,
    url: "https://example.invalid",
    author: { name: index % 97 === 0 ? "Needle Works" : ["Acme", "Globex", "Initech"][index % 3] },
  };
});
const DOCUMENT = JSON.stringify({ timestamp: "2026-01-01T00:00:00.000Z", servers: CATALOGUE });

let bridge: FakeBridge;

const list = () => within(screen.getByRole("tabpanel", { name: "Available" })).getByTestId("server-list");
const drawnRows = () => within(list()).queryAllByTestId("server-row");
const nameOf = (row: HTMLElement) => row.querySelector(".font-medium")!.textContent!;

function scrollListTo(top: number) {
  act(() => list().scrollTo({ top }));
}

// Every row of the list, from top to bottom, read a view at a time, and the most rows drawn at once.
// The list is found once: a role query walks the whole page.
function readWholeList(): { names: string[]; mostDrawn: number } {
  const names = new Map<number, string>();
  let mostDrawn = 0;
  const element = list();
  const height = parseFloat((element.lastElementChild as HTMLElement).style.height);
  for (let top = 0; top === 0 || top < height; top += VIEW_PX) {
    act(() => element.scrollTo({ top }));
    const rows = within(element).queryAllByTestId("server-row");
    mostDrawn = Math.max(mostDrawn, rows.length);
    for (const row of rows) names.set(rowTop(row), nameOf(row));
  }
  return { names: [...names.entries()].sort(([a], [b]) => a - b).map(([, name]) => name), mostDrawn };
}

async function openPage(entry: CatalogueEntry) {
  const router = renderRoute(`/servers/${entry.id}`);
  await screen.findByRole("heading", { name: entry.name });
  await waitFor(() => expect(drawnRows().length).toBeGreaterThan(0));
  return router;
}

beforeAll(loadPageModules);

beforeEach(() => {
  bridge = setUpServerPage().command("read_servers", () => DOCUMENT);
  // Store answers arrive as new objects, as they do through the real bridge.
  bridge.command("plugin:store|entries", () => structuredClone([...bridge.store("servers.json").entries()]));
  setListHeight(VIEW_PX);
  rowRenders.clear();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("server list of 1,000 servers", () => {
  it("shows every server in catalogue order while drawing only the rows in view", async () => {
    await openPage(CATALOGUE[0]);
    const { names, mostDrawn } = readWholeList();
    expect(names).toEqual(CATALOGUE.map((entry) => entry.name));
    expect(mostDrawn).toBeLessThanOrEqual(MOST_DRAWN);
  });

  it.each<[string, (entry: CatalogueEntry) => boolean]>([
    ["needle WORKS", (entry) => entry.author!.name === "Needle Works"],
    ["Tool 38", (entry) => /^Tool 38\d?$/.test(entry.name)],
    ["   ", () => true],
    ["tool 1000", () => false],
  ])("searching %j shows the matching servers in catalogue order", async (text, matches) => {
    const user = userEvent.setup({ delay: null });
    await openPage(CATALOGUE[0]);
    await user.type(screen.getByPlaceholderText("Search"), text);
    const expected = CATALOGUE.filter(matches).map((entry) => entry.name);
    await waitFor(() => expect(drawnRows().map(nameOf)).toEqual(expected.slice(0, drawnRows().length)));
    expect(readWholeList().names).toEqual(expected);
  });

  it("scrolls the active row into view when the list shows, and keeps it in view on a switch", async () => {
    const far = CATALOGUE[800];
    const scrolls = vi.spyOn(HTMLElement.prototype, "scrollTo");
    await openPage(far);

    await waitFor(() => expect(drawnRows().find((row) => row.dataset.active === "true")).toBeDefined());
    const active = drawnRows().find((row) => row.dataset.active === "true")!;
    expect(nameOf(active)).toBe(far.name);
    const top = list().scrollTop;
    expect(rowTop(active)).toBe(800 * STRIDE_PX);
    expect(rowInView(active)).toBe(true);
    expect(scrolls).toHaveBeenCalledWith(expect.objectContaining({ top }));

    const next = drawnRows().find((row) => nameOf(row) === CATALOGUE[798].name)!;
    fireEvent.click(next);
    await screen.findByRole("heading", { name: CATALOGUE[798].name });
    await waitFor(() => expect(next).toHaveAttribute("data-active", "true"));
    expect(list().scrollTop).toBe(top);
  });

  it("a search shows its first results wherever the list was scrolled, and clearing it shows the server opened from them", async () => {
    const user = userEvent.setup({ delay: null });
    await openPage(CATALOGUE[0]);
    scrollListTo(COUNT * STRIDE_PX);
    await user.type(screen.getByPlaceholderText("Search"), "Tool 64");
    const first = CATALOGUE.find((entry) => entry.name.startsWith("Tool 64"))!;
    await waitFor(() => expect(list().scrollTop).toBe(0));
    const top = drawnRows().find((row) => rowTop(row) === 0)!;
    expect(nameOf(top)).toBe(first.name);

    fireEvent.click(top);
    await screen.findByRole("heading", { name: first.name });
    await user.clear(screen.getByPlaceholderText("Search"));
    await waitFor(() => expect(drawnRows().find((row) => row.dataset.active === "true")).toHaveTextContent(first.name));
    const active = drawnRows().find((row) => row.dataset.active === "true")!;
    expect(rowTop(active)).toBe(CATALOGUE.indexOf(first) * STRIDE_PX);
    expect(rowInView(active)).toBe(true);
  });

  it("scrolls to the active row again when the Available tab is shown again", async () => {
    const user = userEvent.setup({ delay: null });
    const far = CATALOGUE[640];
    await openPage(far);
    await waitFor(() => expect(drawnRows().some((row) => row.dataset.active === "true")).toBe(true));
    scrollListTo(0);
    expect(drawnRows().some((row) => row.dataset.active === "true")).toBe(false);

    await user.click(screen.getByRole("tab", { name: "Installed" }));
    await user.click(screen.getByRole("tab", { name: "Available" }));
    await waitFor(() => expect(drawnRows().find((row) => row.dataset.active === "true")).toHaveTextContent(far.name));
  });
});

describe("re-rendering at 1,000 servers", () => {
  const installed = (entry: CatalogueEntry): InstalledServer => ({ ...defaultRow(entry), installed: true, enabled: true, args: { key: "value" } });
  const rendered = () => [...rowRenders.keys()].sort();
  const entriesReads = () => bridge.callsOf("plugin:store|entries").length;

  async function openSettled() {
    bridge.store("servers.json").set(CATALOGUE[1].id, installed(CATALOGUE[1]));
    stubGatewayStatus([{ id: CATALOGUE[4].id, status: "running" }]);
    await openPage(CATALOGUE[0]);
    await waitFor(() => expect(within(drawnRows()[4]).getByRole("img")).toHaveAccessibleName("running"));
    await waitFor(() => expect(within(drawnRows()[1]).getByText("Installed")).toBeInTheDocument());
    rowRenders.clear();
  }

  // Waits until the rows have been read again, and for their answer to land.
  async function rowsReadAgain(before: number) {
    await waitFor(() => expect(entriesReads()).toBeGreaterThan(before));
    await act(async () => {});
  }

  it("a server switch reads the catalogue again and draws again only the rows that lost and gained the highlight", async () => {
    await openSettled();
    const catalogueReads = bridge.callsOf("read_servers").length;
    const before = entriesReads();
    fireEvent.click(drawnRows()[2]);
    await screen.findByRole("heading", { name: CATALOGUE[2].name });
    await waitFor(() => expect(bridge.callsOf("read_servers").length).toBe(catalogueReads + 1));
    await rowsReadAgain(before);
    await waitFor(() => expect(drawnRows()[2]).toHaveAttribute("data-active", "true"));
    expect(rendered()).toEqual([CATALOGUE[0].id, CATALOGUE[2].id].sort());
    const shown = drawnRows().map(nameOf);
    expect(shown).toEqual(CATALOGUE.slice(0, shown.length).map((entry) => entry.name));
  });

  it("a new status draws again only the row whose status changed", async () => {
    await openSettled();
    stubGatewayStatus([
      { id: CATALOGUE[4].id, status: "running" },
      { id: CATALOGUE[3].id, status: "error" },
    ]);
    const before = entriesReads();
    act(() => bridge.emit("servers-changed", "changed"));
    await waitFor(() => expect(within(drawnRows()[3]).getByRole("img")).toHaveAccessibleName("error"));
    await rowsReadAgain(before);
    expect(rendered()).toEqual([CATALOGUE[3].id]);
  });

  it("a keystroke that keeps the same rows in view draws none of them again", async () => {
    const user = userEvent.setup({ delay: null });
    await openSettled();
    const shown = drawnRows().map(nameOf);
    await user.type(screen.getByPlaceholderText("Search"), "o");
    expect(drawnRows().map(nameOf)).toEqual(shown);
    expect(rendered()).toEqual([]);

    // Each further keystroke draws the rows it brings into view, once each, and no others.
    for (const key of "ol 38") {
      rowRenders.clear();
      await user.type(screen.getByPlaceholderText("Search"), key);
      expect(Math.max(0, ...rowRenders.values())).toBeLessThanOrEqual(1);
      expect(rowRenders.size).toBeLessThanOrEqual(MOST_DRAWN);
    }
    const first = CATALOGUE.find((entry) => entry.name.startsWith("Tool 38"))!;
    expect(drawnRows().map(nameOf)[0]).toBe(first.name);
  });
});
