import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { EditorView } from "@uiw/react-codemirror";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { builtinCatalogue } from "../catalogue/catalogue";
import type { FakeBridge } from "../test/fake-bridge";
import { loadPageModules } from "../test/page-modules";
import { editorText, pasteIntoEditor, renderRoute, setUpServerPage } from "../test/render-route";
import { shortened } from "./error-note";

const FIRST = builtinCatalogue.servers[0];
const EXAMPLE = { mcpServers: { fetch: { command: "uvx", args: ["mcp-server-fetch"] } } };

let bridge: FakeBridge;

const manualStore = () => bridge.store("mcp.json");
const installedPanel = () => screen.getByRole("tabpanel", { name: "Installed", hidden: true });
const dialog = () => screen.getByRole("alertdialog");
const confirm = () => fireEvent.click(within(dialog()).getByRole("button", { name: "Confirm" }));
const errorNote = () => within(dialog()).getByTestId("error-note");

async function openAddDialog() {
  renderRoute(`/servers/${FIRST.id}`);
  fireEvent.click(await screen.findByText("Configure Manually"));
  await screen.findByRole("alertdialog");
  await waitFor(() => expect(document.querySelector(".cm-content")).not.toBeNull());
}

async function openEditDialog(name: string) {
  renderRoute(`/servers/${FIRST.id}?t=installed`);
  const row = await waitFor(() => within(installedPanel()).getByText(name).closest("[data-testid=manual-server-row]") as HTMLElement);
  const user = userEvent.setup({ delay: null, pointerEventsCheck: 0 });
  await user.click(within(row).getByRole("button", { name: `Configure ${name}` }));
  await user.click(await screen.findByRole("menuitem", { name: "Edit" }));
  await screen.findByRole("alertdialog");
  await waitFor(() => expect(document.querySelector(".cm-content")).not.toBeNull());
}

beforeAll(loadPageModules);

beforeEach(() => {
  bridge = setUpServerPage();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("adding a manually configured server", () => {
  it("stores the pasted example, restarts the gateway and lists it on the Installed tab", async () => {
    await openAddDialog();
    expect(within(dialog()).getByText("Add MCP Server")).toBeInTheDocument();
    expect(screen.getByRole("tab", { name: "Installed", hidden: true })).toHaveAttribute("aria-selected", "true");
    expect(editorText()).toBe("");
    await waitFor(() => expect(document.activeElement).toHaveClass("cm-content"));

    act(() => pasteIntoEditor(JSON.stringify(EXAMPLE, null, 2)));
    confirm();
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(manualStore().get("fetch")).toEqual({ name: "fetch", enabled: true, configure: EXAMPLE.mcpServers.fetch });
    expect(bridge.callsOf("reload")).toHaveLength(1);
    await waitFor(() => expect(within(installedPanel()).getByTestId("manual-server-row")).toHaveTextContent("fetch"));
  });

  it("refuses a name that is already stored and keeps the dialog open", async () => {
    manualStore().set("fetch", { name: "fetch", enabled: true, configure: { command: "other", args: [] } });
    await openAddDialog();
    act(() => pasteIntoEditor(JSON.stringify(EXAMPLE)));
    confirm();
    await waitFor(() => expect(errorNote()).toHaveTextContent("MCP fetch already exists."));
    expect(manualStore().get("fetch")).toEqual({ name: "fetch", enabled: true, configure: { command: "other", args: [] } });
    expect(bridge.callsOf("reload")).toHaveLength(0);
  });

  it.each<[string, string, string]>([
    ["an empty editor", "", "Invalid JSON format"],
    ["text that is not JSON", "{mcpServers:", "Invalid JSON format"],
    ["a document without mcpServers", "{}", "Required: mcpServers"],
    ["a list", "[]", "Expected object, received array: "],
    ["a server with neither command nor url", '{"mcpServers":{"s":{}}}', "Invalid input: mcpServers.s"],
    ["no server at all", '{"mcpServers":{}}', "No MCP server in the configuration."],
  ])("reports %s and stores nothing", async (_case, text, error) => {
    await openAddDialog();
    act(() => pasteIntoEditor(text));
    confirm();
    await waitFor(() => expect(errorNote()).toHaveTextContent(error, { normalizeWhitespace: false }));
    expect(manualStore().size).toBe(0);
    expect(editorText()).toBe(text);

    act(() => pasteIntoEditor(`${text} `));
    expect(within(dialog()).queryByTestId("error-note")).toBeNull();
  });

  it("stores only the first of two servers, as pasted, with an empty argument list for a bare command", async () => {
    await openAddDialog();
    const pasted = { mcpServers: { bare: { command: "run", type: "stdio" }, remote: { url: "http://localhost:9/sse" } } };
    act(() => pasteIntoEditor(JSON.stringify(pasted)));
    confirm();
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect([...manualStore().keys()]).toEqual(["bare"]);
    expect(manualStore().get("bare")).toEqual({ name: "bare", enabled: true, configure: { command: "run", type: "stdio", args: [] } });
  });

  it("closes only the completion list on Escape, and the dialog on the next Escape", async () => {
    await openAddDialog();
    act(() => pasteIntoEditor("co"));
    const content = document.querySelector(".cm-content") as HTMLElement;
    const view = EditorView.findFromDOM(content);
    act(() => view?.dispatch({ selection: { anchor: 2 } }));
    fireEvent.keyDown(content, { key: " ", code: "Space", ctrlKey: true });
    await waitFor(() => expect(document.querySelector(".cm-tooltip-autocomplete")).not.toBeNull());

    fireEvent.keyDown(content, { key: "Escape", code: "Escape" });
    await waitFor(() => expect(document.querySelector(".cm-tooltip-autocomplete")).toBeNull());
    expect(dialog()).toBeInTheDocument();
    expect(editorText()).toBe("co");

    fireEvent.keyDown(content, { key: "Escape", code: "Escape" });
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
  });

  it("cuts a long error after 60 characters and shows all of it as the tooltip", async () => {
    const user = userEvent.setup({ delay: null, pointerEventsCheck: 0 });
    await openAddDialog();
    act(() => pasteIntoEditor('{"mcpServers":{"a":{"command":""},"b":{"url":""}}}'));
    confirm();
    const full =
      "String must contain at least 1 character(s): mcpServers.a.command,String must contain at least 1 character(s): mcpServers.b.url";
    await waitFor(() => expect(errorNote()).toHaveTextContent(`${full.slice(0, 60)}...`));
    await user.hover(errorNote());
    expect(await screen.findByRole("tooltip")).toHaveTextContent(full);
  });
});

describe("the first server as pasted", () => {
  const pasted = '{"mcpServers":{"alpha":{"command":"a"},"42":{"url":"http://localhost:9/sse"}}}';

  it.each<[string, () => Promise<void>]>([
    ["adding", openAddDialog],
    [
      "editing",
      async () => {
        manualStore().set("fetch", { name: "fetch", enabled: true, configure: { command: "uvx", args: [] } });
        await openEditDialog("fetch");
      },
    ],
  ])("%s stores the first name of the text, not the first of the parsed object", async (_case, open) => {
    await open();
    act(() => pasteIntoEditor(pasted));
    confirm();
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(manualStore().get("alpha")).toEqual({ name: "alpha", enabled: true, configure: { command: "a", args: [] } });
    expect(manualStore().has("42")).toBe(false);
  });
});

describe("shortened", () => {
  it.each([
    ["a".repeat(60), "a".repeat(60)],
    ["a".repeat(61), `${"a".repeat(60)}...`],
  ])("keeps 60 characters whole and cuts longer texts", (text, shown) => {
    expect(shortened(text)).toBe(shown);
  });
});

describe("editing and deleting", () => {
  beforeEach(() => {
    manualStore().set("fetch", {
      name: "fetch",
      enabled: true,
      configure: { type: "stdio", command: "uvx", args: ["mcp-server-fetch"], env: { A: "1" } },
    });
  });

  it("shows the stored configuration without unknown members and stores it again", async () => {
    await openEditDialog("fetch");
    expect(within(dialog()).getByText("Edit Configuration")).toBeInTheDocument();
    await waitFor(() => expect(document.activeElement).toHaveClass("cm-content"));
    const shown = { mcpServers: { fetch: { command: "uvx", args: ["mcp-server-fetch"], env: { A: "1" } } } };
    expect(editorText()).toBe(`${JSON.stringify(shown, null, 2)}\n`);
    confirm();
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(manualStore().get("fetch")).toEqual({ name: "fetch", enabled: true, configure: shown.mcpServers.fetch });
    expect(bridge.callsOf("reload")).toHaveLength(1);
  });

  it("stores a renamed server under its new name beside the old one", async () => {
    await openEditDialog("fetch");
    act(() => pasteIntoEditor(editorText().replace('"fetch"', '"fetch2"')));
    confirm();
    await waitFor(() => expect([...manualStore().keys()]).toEqual(["fetch", "fetch2"]));
    await waitFor(() => expect(within(installedPanel()).getAllByTestId("manual-server-row")).toHaveLength(2));
  });

  it("deletes without asking and restarts the gateway", async () => {
    renderRoute(`/servers/${FIRST.id}?t=installed`);
    const user = userEvent.setup({ delay: null, pointerEventsCheck: 0 });
    await user.click(await screen.findByRole("button", { name: "Configure fetch" }));
    await user.click(await screen.findByRole("menuitem", { name: "Delete" }));
    await waitFor(() => expect(within(installedPanel()).queryByTestId("manual-server-row")).toBeNull());
    expect(manualStore().has("fetch")).toBe(false);
    expect(bridge.callsOf("reload")).toHaveLength(1);
  });
});
