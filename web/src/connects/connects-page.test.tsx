import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { toast, Toaster } from "../components/ui/toaster";
import type { AppInfo } from "../data/connects";
import { FakeBridge } from "../test/fake-bridge";
import { loadPageModules } from "../test/page-modules";
import { ConnectsPage } from "./connects-page";

const client = (id: string, name: string, available: boolean, enabled: boolean): AppInfo => ({
  id,
  name,
  available,
  enabled,
  transport_type: id === "cursor" ? "Sse" : "Stdio",
});

const SEVEN_LINES = `{
  "mcpServers": {
    "ambrin": {
      "url": "http://localhost:1598/sse"
    }
  }
}`;

let bridge: FakeBridge;
let clients: AppInfo[];

function show() {
  render(
    <>
      <ConnectsPage />
      <Toaster />
    </>,
  );
}

const tiles = () => screen.queryAllByRole("button", { name: /Claude Desktop|Windsurf|Cursor/ });

beforeAll(loadPageModules);

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  clients = [
    client("claude", "Claude Desktop", true, true),
    client("windsurf", "Windsurf", false, true),
    client("cursor", "Cursor", true, false),
  ];
  bridge = new FakeBridge()
    .install()
    .command("connects", () => clients.map((entry) => ({ ...entry })))
    .command("change_connect", ({ clientId, enabled }) => {
      const target = clients.find((entry) => entry.id === clientId);
      if (!target) throw `Client ${clientId} not found`;
      target.enabled = enabled as boolean;
      return null;
    });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("ConnectsPage", () => {
  it("shows the headings and one tile per available client in list order", async () => {
    show();
    expect(screen.getByRole("heading", { name: "Connects" })).toBeInTheDocument();
    expect(screen.getByText("Connect to MCP clients.")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Connect to other clients" })).toBeInTheDocument();
    expect(screen.getByText("Other clients can be connect via SSE.")).toBeInTheDocument();
    await waitFor(() => expect(tiles().map((tile) => tile.textContent)).toEqual(["Claude Desktop", "Cursor"]));
    expect(tiles().map((tile) => tile.getAttribute("data-enabled"))).toEqual(["true", "false"]);
    expect(screen.queryByTestId("no-client")).toBeNull();
  });

  it.each([
    ["Claude Desktop", "Click to disable connect."],
    ["Cursor", "Click to enable connect."],
  ])("gives the tile of %s the tooltip %s", async (name, text) => {
    show();
    fireEvent.focus(await screen.findByRole("button", { name }));
    expect(await screen.findByRole("tooltip")).toHaveTextContent(text);
  });

  it("names every client in the notice when none is available, and none before the first answer", async () => {
    let answer: (list: AppInfo[]) => void = () => {};
    bridge.command("connects", () => new Promise((resolve) => (answer = resolve)));
    show();
    await waitFor(() => expect(bridge.callsOf("connects")).toHaveLength(1));
    expect(screen.getByTestId("no-client").textContent).toBe(
      "No clients can be connect. Please install client first, it's supported: ",
    );
    act(() => answer(clients.map((entry) => ({ ...entry, available: false }))));
    await waitFor(() =>
      expect(screen.getByTestId("no-client").textContent).toBe(
        "No clients can be connect. Please install client first, it's supported: Claude Desktop, Windsurf, Cursor",
      ),
    );
    expect(tiles()).toEqual([]);
  });

  it.each([
    ["Claude Desktop", "claude", false, "Claude Desktop disabled"],
    ["Cursor", "cursor", true, "Cursor enabled"],
  ])("a click on %s sends the inverse state, toasts and reads the list again", async (name, clientId, enabled, toastText) => {
    show();
    fireEvent.click(await screen.findByRole("button", { name }));
    expect(await screen.findByText(toastText)).toBeInTheDocument();
    expect(bridge.callsOf("change_connect")).toEqual([{ clientId, enabled }]);
    await waitFor(() => expect(bridge.callsOf("connects")).toHaveLength(2));
    await waitFor(() =>
      expect(screen.getByRole("button", { name })).toHaveAttribute("data-enabled", String(enabled)),
    );
  });

  it("follows the native side's answer, not the target state", async () => {
    bridge.command("change_connect", () => null);
    show();
    fireEvent.click(await screen.findByRole("button", { name: "Cursor" }));
    await waitFor(() => expect(bridge.callsOf("connects")).toHaveLength(2));
    expect(screen.getByRole("button", { name: "Cursor" })).toHaveAttribute("data-enabled", "false");
  });

  it("on a failed change shows nothing and reads nothing", async () => {
    bridge.command("change_connect", () => {
      throw "Failed to write the configuration file";
    });
    const success = vi.spyOn(toast, "success");
    show();
    fireEvent.click(await screen.findByRole("button", { name: "Cursor" }));
    await waitFor(() => expect(console.error).toHaveBeenCalledWith("Failed to write the configuration file"));
    expect(bridge.callsOf("connects")).toHaveLength(1);
    expect(success).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Cursor" })).toHaveAttribute("data-enabled", "false");
  });

  it("keeps the list when connects fails", async () => {
    bridge.command("connects", () => {
      throw "broken";
    });
    show();
    await waitFor(() => expect(console.error).toHaveBeenCalledWith("broken"));
    expect(screen.getByTestId("no-client")).toBeInTheDocument();
  });
});

describe("SSE configuration", () => {
  it("shows seven lines and copies exactly them; the first click's tick ends after 2000 ms", async () => {
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    vi.useFakeTimers();
    show();
    expect(screen.getByTestId("sse-configuration").textContent).toBe(SEVEN_LINES);
    fireEvent.click(screen.getByRole("button", { name: "Copy" }));
    expect(writeText).toHaveBeenCalledWith(SEVEN_LINES);
    expect(screen.getByTestId("copied-icon")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1000));
    fireEvent.click(screen.getByRole("button", { name: "Copy" }));
    act(() => vi.advanceTimersByTime(999));
    expect(screen.getByTestId("copied-icon")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByTestId("copy-icon")).toBeInTheDocument();
  });

  it("shows the tick even when the clipboard refuses", async () => {
    const writeText = vi.fn(async () => Promise.reject(new Error("denied")));
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    show();
    fireEvent.click(screen.getByRole("button", { name: "Copy" }));
    expect(screen.getByTestId("copied-icon")).toBeInTheDocument();
    await waitFor(() => expect(console.error).toHaveBeenCalled());
  });
});
