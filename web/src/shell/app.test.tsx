import { createMemoryHistory, RouterProvider } from "@tanstack/react-router";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeBridge } from "../test/fake-bridge";
import { loadPageModules } from "../test/page-modules";
import { createAppRouter } from "./router";

const FIRST_ID = "d875bb55-aec8-4d66-bb4a-9e51a3c18d68";

function startAt(path: string) {
  const history = createMemoryHistory({ initialEntries: [path] });
  const router = createAppRouter(history);
  render(<RouterProvider router={router} />);
  return { router, history };
}

let bridge: FakeBridge;

beforeAll(loadPageModules);

beforeEach(() => {
  bridge = new FakeBridge().install().command("read_servers", () => "{}").command("reload", () => "started");
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => new Response("[]")),
  );
  document.cookie = "sidebar_state=; max-age=0; path=/";
  window.innerWidth = 1024;
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("routes", () => {
  it("opens / on the first catalogue entry at once, with the steps through /servers in the history", async () => {
    const { router, history } = startAt("/");
    // Where the router starts: no step is loaded or drawn on the way.
    expect(router.state.location.pathname).toBe(`/servers/${FIRST_ID}`);
    expect(history.length).toBe(3);
    expect(await screen.findByRole("heading", { name: "21st.dev Magic" })).toBeInTheDocument();

    // Going back reaches /servers, which moves on to the first entry as a link to it does.
    act(() => history.back());
    await waitFor(() => expect(history.location.pathname).toBe("/servers"));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/servers/${FIRST_ID}`));
    expect(history.length).toBe(3);
  });

  it("starts loading the page it opens on before anything is drawn", async () => {
    const router = createAppRouter(createMemoryHistory({ initialEntries: ["/connects"] }));
    expect(router.state.status).toBe("pending");
    await waitFor(() => expect(router.state.status).toBe("idle"));
    expect(router.state.matches.map((match) => match.routeId)).toEqual(["__root__", "/connects/"]);
  });

  it.each(["/servers", "/servers/", "/SERVERS"])("sends %s to the first entry", async (path) => {
    const { router } = startAt(path);
    await waitFor(() => expect(router.state.location.pathname).toBe(`/servers/${FIRST_ID}`));
  });

  it("matches paths without regard to letter case", async () => {
    startAt("/Settings/GENERAL");
    await waitFor(() => expect(bridge.titles).toEqual(["General"]));
    expect(screen.getByRole("link", { name: "General" })).toBeInTheDocument();
  });

  it.each([
    ["/nowhere", "Servers"],
    ["/settings", "General"],
  ])("shows Not Found for %s inside the window's layout", async (path, layoutLink) => {
    startAt(path);
    expect(await screen.findByText("Not Found")).toBeInTheDocument();
    expect(screen.getByRole("link", { name: layoutLink })).toBeInTheDocument();
  });

  it("keeps Servers highlighted on every server page and lands on the first entry from the link", async () => {
    const { router } = startAt("/servers/another-id?t=installed");
    const servers = await screen.findByRole("link", { name: "Servers" });
    expect(servers.closest("[data-active]")).toHaveAttribute("data-active", "true");
    expect(screen.getByRole("link", { name: "Inspector" })).toHaveAttribute("data-active", "false");
    expect(router.state.location.search).toEqual({ t: "installed" });
    fireEvent.click(servers);
    await waitFor(() => expect(router.state.location.pathname).toBe(`/servers/${FIRST_ID}`));
  });

  it("suppresses the context menu", async () => {
    startAt("/inspector");
    await screen.findByRole("link", { name: "Inspector" });
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });
});

describe("main layout", () => {
  it("opens the settings window from the sidebar", async () => {
    startAt("/connects");
    fireEvent.click(await screen.findByRole("button", { name: "Settings" }));
    await waitFor(() => expect(bridge.callsOf("open_settings")).toEqual([{}]));
  });

  it("collapses with Ctrl+B and writes the cookie; Shift+Ctrl+B does nothing", async () => {
    startAt("/connects");
    await screen.findByRole("heading", { name: "Connects" });
    const sidebar = document.querySelector('[data-sidebar="sidebar"]')!;
    expect(sidebar).toHaveAttribute("data-state", "expanded");

    fireEvent.keyDown(window, { key: "B", ctrlKey: true, shiftKey: true });
    expect(sidebar).toHaveAttribute("data-state", "expanded");
    expect(document.cookie).not.toContain("sidebar_state");

    const press = new KeyboardEvent("keydown", { key: "b", ctrlKey: true, cancelable: true });
    act(() => void window.dispatchEvent(press));
    expect(press.defaultPrevented).toBe(true);
    expect(sidebar).toHaveAttribute("data-state", "collapsed");
    expect(document.cookie).toContain("sidebar_state=false");

    fireEvent.keyDown(window, { key: "b", metaKey: true });
    expect(sidebar).toHaveAttribute("data-state", "expanded");
    expect(document.cookie).toContain("sidebar_state=true");
  });

  it("writes the cookie with its path and lifetime", async () => {
    const cookie = vi.spyOn(document, "cookie", "set");
    startAt("/connects");
    fireEvent.click(await screen.findByRole("button", { name: "Toggle Sidebar" }));
    expect(cookie).toHaveBeenCalledWith("sidebar_state=false; path=/; max-age=604800");
  });

  it("in a narrow window opens the sidebar as an overlay and leaves the cookie alone", async () => {
    window.innerWidth = 700;
    startAt("/connects");
    await screen.findByRole("heading", { name: "Connects" });
    expect(screen.queryByRole("link", { name: "Servers" })).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Toggle Sidebar" }));
    const overlay = await screen.findByRole("dialog");
    expect(overlay).toHaveTextContent("Displays the mobile sidebar.");
    expect(screen.getByRole("link", { name: "Servers" })).toBeInTheDocument();
    expect(document.cookie).not.toContain("sidebar_state");
  });

  it("follows the window across the narrow bound", async () => {
    startAt("/connects");
    expect(await screen.findByRole("link", { name: "Servers" })).toBeInTheDocument();
    window.innerWidth = 767;
    act(() => void window.dispatchEvent(new Event("resize")));
    expect(screen.queryByRole("link", { name: "Servers" })).toBeNull();
  });
});

describe("refresh button", () => {
  it("on a server page restarts the gateway and spins for exactly one second", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    startAt(`/servers/${FIRST_ID}`);
    const button = await screen.findByRole("button", { name: "Refresh" });
    vi.useFakeTimers();
    fireEvent.click(button);
    expect(button).toBeDisabled();
    fireEvent.click(button);
    await act(() => vi.advanceTimersByTimeAsync(999));
    expect(button).toBeDisabled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(button).toBeEnabled();
    expect(bridge.callsOf("reload")).toHaveLength(1);
    expect(console.log).toHaveBeenCalledWith("started");
  });

  it("elsewhere reloads the page", async () => {
    const reload = vi.fn();
    vi.stubGlobal("location", { ...window.location, reload });
    startAt("/inspector");
    fireEvent.click(await screen.findByRole("button", { name: "Refresh" }));
    expect(reload).toHaveBeenCalledTimes(1);
    expect(bridge.callsOf("reload")).toHaveLength(0);
    expect(screen.queryByTestId("status-pill")).toBeNull();
  });
});

describe("settings layout", () => {
  it("sets the window title from the shown page and from the chosen tab", async () => {
    const { router } = startAt("/settings/general");
    await waitFor(() => expect(bridge.titles).toEqual(["General"]));
    fireEvent.click(screen.getByRole("link", { name: "About" }));
    await waitFor(() => expect(router.state.location.pathname).toBe("/settings/about"));
    await waitFor(() => expect(bridge.titles.at(-1)).toBe("About"));
    expect(bridge.titles).toContain("About");
    expect(screen.getByRole("link", { name: "About" })).toHaveAttribute("data-active", "true");
  });
});
