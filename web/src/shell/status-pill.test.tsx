import { act, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installedServers } from "../data/stores";
import { FakeBridge } from "../test/fake-bridge";
import { StatusPill } from "./status-pill";

function shown(): Record<string, string> {
  const items: Record<string, string> = {};
  for (const item of screen.getByTestId("status-pill").querySelectorAll("[data-status]")) {
    items[item.getAttribute("data-status")!] = item.textContent!;
  }
  return items;
}

function statusAnswer(...statuses: [string, string][]): Response {
  return new Response(JSON.stringify(statuses.map(([id, status]) => ({ id, status }))));
}

let bridge: FakeBridge;
let fetch: ReturnType<typeof vi.fn>;

beforeEach(() => {
  bridge = new FakeBridge().install().command("read_servers", () => "{}");
  bridge.store("servers.json").set("a", { installed: true, enabled: false });
  bridge.store("servers.json").set("b", { installed: true, enabled: true });
  bridge.store("mcp.json").set("manual", { name: "manual", enabled: true, configure: { command: "npx", args: [] } });
  fetch = vi.fn(async () => statusAnswer(["b", "running"], ["manual", "stopped"]));
  vi.stubGlobal("fetch", fetch);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("StatusPill", () => {
  it("counts available, installed and running; a manual server counts in both, a disabled one as installed", async () => {
    render(<StatusPill />);
    await waitFor(() => expect(shown()).toEqual({ available: "45", installed: "3", running: "1" }));
  });

  it("shows error and connecting only when above zero", async () => {
    vi.useFakeTimers();
    vi.spyOn(Math, "random").mockReturnValue(0);
    fetch.mockResolvedValueOnce(statusAnswer(["a", "error"], ["b", "connecting"], ["manual", "running"]));
    render(<StatusPill />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(shown()).toMatchObject({ error: "1", connecting: "1", running: "1" });
    expect(Object.keys(shown())).toEqual(["available", "installed", "error", "connecting", "running"]);

    await act(() => vi.advanceTimersByTimeAsync(3000));
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(Object.keys(shown())).toEqual(["available", "installed", "running"]);
    await act(() => vi.advanceTimersByTimeAsync(10000));
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it("refreshes everything on servers-changed and recounts on store changes", async () => {
    render(<StatusPill />);
    await waitFor(() => expect(shown().running).toBe("1"));
    await waitFor(() => expect(bridge.listenerCount("servers-changed")).toBe(1));
    const catalogueReads = bridge.callsOf("read_servers").length;

    fetch.mockResolvedValueOnce(statusAnswer(["a", "running"], ["b", "running"]));
    act(() => bridge.emit("servers-changed", "changed"));
    await waitFor(() => expect(shown().running).toBe("2"));
    expect(bridge.callsOf("read_servers").length).toBe(catalogueReads + 1);

    await act(() => installedServers.set("c", { installed: true, enabled: true, autoUpdate: false, args: {}, metadata: {} as never }));
    await waitFor(() => expect(shown().installed).toBe("4"));
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it("keeps its counts when the status read fails in the end", async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => {});
    fetch.mockRejectedValue(new TypeError("Failed to fetch"));
    render(<StatusPill />);
    await act(() => vi.advanceTimersByTimeAsync(31 * 1500));
    expect(fetch).toHaveBeenCalledTimes(32);
    expect(shown()).toEqual({ available: "45", installed: "3", running: "0" });
  });

  it("stops listening when removed", async () => {
    const { unmount } = render(<StatusPill />);
    await waitFor(() => expect(bridge.listenerCount("servers-changed")).toBe(1));
    await waitFor(() => expect(bridge.listenerCount("store://change")).toBe(1));
    unmount();
    await waitFor(() => expect(bridge.listenerCount("servers-changed")).toBe(0));
    expect(bridge.listenerCount("store://change")).toBe(0);
  });
});
