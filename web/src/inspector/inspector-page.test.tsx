import type { Tool } from "@modelcontextprotocol/sdk/types.js";
import { createMemoryHistory, RouterProvider } from "@tanstack/react-router";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { setTimeout as sleep } from "node:timers/promises";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { createAppRouter } from "../shell/router";
import { FakeBridge } from "../test/fake-bridge";
import { McpSseServer } from "../test/mcp-sse-server";
import { loadPageModules } from "../test/page-modules";

const FETCH_ID = "8ac3a6e6-4ad9-43f9-9a7b-86a3b9c0d281";

const TOOLS: Tool[] = [
  {
    name: "fetch",
    description: "Fetches a **URL**",
    inputSchema: {
      type: "object",
      properties: {
        url: { type: "string", description: "Address to fetch" },
        tags: { type: "array", description: "Labels", items: { type: "string", description: "One label" } },
        follow: { type: ["boolean", "string"], description: "Whether or where to follow" },
        ids: { type: "array", description: "Ids", items: { type: ["integer", "string"], description: "One id" } },
        headers: {
          type: "array",
          description: "Request headers",
          items: {
            type: "object",
            properties: {
              name: { type: "string", description: "Header name" },
              value: { type: ["string", "null"], description: "Header value" },
            },
          },
        },
      },
    },
  },
  { name: "echo", description: "Says it back", inputSchema: { type: "object", properties: {} } },
  { name: "lonely", description: "No route", inputSchema: { type: "object" } },
];

let bridge: FakeBridge;
let gateway: McpSseServer;
let router: ReturnType<typeof createAppRouter>;

function open(path = "/inspector") {
  router = createAppRouter(createMemoryHistory({ initialEntries: [path] }));
  render(<RouterProvider router={router} />);
}

// Polls with the real clock, for tests that fake the page's timers.
async function until(check: () => boolean) {
  for (let waited = 0; !check(); waited += 10) {
    if (waited > 3000) throw new Error("condition not met");
    await act(() => sleep(10));
  }
}

const rows = () => within(screen.getByRole("list", { name: "Items" })).getAllByRole("button");
const details = () => screen.getByRole("region", { name: "Details" });

beforeAll(loadPageModules);

beforeEach(async () => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  bridge = new FakeBridge().install();
  gateway = await new McpSseServer().start();
  gateway.offer.tools = { tools: TOOLS, _meta: { routes: { fetch: FETCH_ID, echo: "my-server" } } };
  gateway.offer.resources = {
    resources: [
      { uri: "memo://one", name: "one", description: "First memo", mimeType: "text/plain" },
      { uri: "memo://two", name: "two", description: "Second memo", mimeType: "application/json" },
    ],
    _meta: { routes: { "memo://one": "my-server", "memo://two": FETCH_ID } },
  };
  gateway.offer.read = (uri) => ({ contents: [{ uri, mimeType: "text/plain", text: `text of ${uri}\nline 2` }] });
});

afterEach(async () => {
  vi.useRealTimers();
  await gateway.stop();
  vi.unstubAllGlobals();
});

describe("Inspector listing", () => {
  it("lists tools with their servers' names over one connection that it closes, after a loader", async () => {
    open();
    expect(await screen.findByLabelText("Loading")).toBeInTheDocument();
    await waitFor(() => expect(rows()).toHaveLength(3));
    expect(rows().map((row) => row.textContent)).toEqual([
      "Fetch/fetchFetches a **URL**",
      "my-server/echoSays it back",
      "lonelyNo route",
    ]);
    expect(gateway.methods()).toEqual(["tools/list", "resources/list"]);
    expect(gateway.connections).toBe(1);
    await waitFor(() => expect(gateway.openStreams).toBe(0));
    expect(screen.getByRole("tab", { name: "Tools" })).toHaveAttribute("aria-selected", "true");
  });

  it("takes routes as empty when _meta is missing", async () => {
    gateway.offer.tools = { tools: TOOLS.slice(0, 1) };
    open();
    await waitFor(() => expect(rows()).toHaveLength(1));
    expect(rows()[0]).toHaveTextContent(/^fetchFetches/);
  });

  it("shows No rows found. with a Refresh that reloads the page when the gateway is not running", async () => {
    await gateway.stop();
    const reload = vi.fn();
    vi.stubGlobal("location", { ...window.location, reload });
    open();
    const main = await screen.findByRole("tabpanel");
    expect(within(main).getByText("No rows found.")).toBeInTheDocument();
    fireEvent.click(within(main).getByRole("button", { name: "Refresh" }));
    expect(reload).toHaveBeenCalledTimes(1);
    expect(console.error).toHaveBeenCalled();
  });

  it("gives up on a gateway that does not answer initialize after 2000 ms and closes the connection", async () => {
    gateway.answering = false;
    const started = Date.now();
    open();
    expect(await screen.findByText("No rows found.", {}, { timeout: 4000 })).toBeInTheDocument();
    expect(Date.now() - started).toBeGreaterThanOrEqual(2000);
    await waitFor(() => expect(gateway.openStreams).toBe(0));
    expect(gateway.connections).toBe(1);
  });

  it("ends the loader after 20000 ms of a listing that hangs and shows its result when it comes", async () => {
    // Only the page's timers are faked; the network and the polling below run in real time.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    let answer: (result: { tools: Tool[] }) => void = () => {};
    gateway.offer.tools = new Promise((resolve) => (answer = resolve));
    open();
    await until(() => gateway.methods().includes("tools/list"));
    act(() => vi.advanceTimersByTime(19999));
    expect(screen.getByLabelText("Loading")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByText("No rows found.")).toBeInTheDocument();
    answer({ tools: TOOLS });
    await until(() => screen.queryAllByRole("list", { name: "Items" }).length === 1);
    expect(rows()).toHaveLength(3);
  });

  it("keeps the new tools when resources/list fails", async () => {
    gateway.offer.resources = new Error("no resources here");
    open();
    await waitFor(() => expect(rows()).toHaveLength(3));
    await waitFor(() => expect(gateway.openStreams).toBe(0));
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Resources" }));
    expect(await screen.findByText("No rows found.")).toBeInTheDocument();
  });

  it("lists again on servers-changed; a failed relisting keeps what is shown", async () => {
    open();
    await waitFor(() => expect(rows()).toHaveLength(3));
    await waitFor(() => expect(bridge.listenerCount("servers-changed")).toBe(1));

    gateway.offer.tools = { tools: [TOOLS[1]], _meta: { routes: { echo: FETCH_ID } } };
    act(() => bridge.emit("servers-changed", "changed"));
    await waitFor(() => expect(rows()).toHaveLength(1));
    expect(rows()[0]).toHaveTextContent(/^Fetch\/echo/);
    expect(gateway.connections).toBe(2);

    gateway.offer.tools = new Error("gateway busy");
    act(() => bridge.emit("servers-changed", "changed"));
    await waitFor(() => expect(gateway.connections).toBe(3));
    await waitFor(() => expect(gateway.openStreams).toBe(0));
    expect(rows()[0]).toHaveTextContent(/^Fetch\/echo/);
  });

  it("stops listening when the page is left", async () => {
    open();
    await waitFor(() => expect(rows()).toHaveLength(3));
    await waitFor(() => expect(bridge.listenerCount("servers-changed")).toBe(1));
    await act(() => router.navigate({ to: "/connects" }));
    expect(bridge.listenerCount("servers-changed")).toBe(0);
  });
});

describe("tool details", () => {
  it("shows the first tool with a linked label, Markdown description and its arguments", async () => {
    open();
    await waitFor(() => expect(within(details()).getByRole("heading", { level: 2 })).toHaveTextContent("Fetch/fetch"));
    expect(within(details()).getByRole("link", { name: "Fetch" })).toHaveAttribute("href", `/servers/${FETCH_ID}`);
    expect(within(details()).getByText("URL").tagName).toBe("STRONG");
    expect(within(details()).getByText("Arguments")).toBeInTheDocument();
    const lines = [...within(details()).getByRole("list", { name: "Arguments" }).querySelectorAll("li")].map(
      (line) => line.textContent,
    );
    expect(lines).toEqual([
      "urlstringAddress to fetch",
      "tagsarrayLabels•stringOne label",
      "•stringOne label",
      "followboolean | stringWhether or where to follow",
      "idsarrayIds•integer | stringOne id",
      "•integer | stringOne id",
      "headersarrayRequest headers•namestringHeader name•valuestring | nullHeader value",
      "•namestringHeader name",
      "•valuestring | nullHeader value",
    ]);
  });

  it.each([
    ["an empty properties object", 1, "my-server/echo"],
    ["no properties", 2, "lonely"],
  ])("shows no Arguments for a tool with %s", async (_case, index, heading) => {
    open();
    await waitFor(() => expect(rows()).toHaveLength(3));
    fireEvent.click(rows()[index]);
    expect(within(details()).getByRole("heading", { level: 2 })).toHaveTextContent(heading);
    expect(within(details()).queryByText("Arguments")).toBeNull();
  });
});

describe("resources", () => {
  const showResources = async () => {
    open();
    await waitFor(() => expect(rows()).toHaveLength(3));
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Resources" }));
    await waitFor(() => expect(rows()).toHaveLength(2));
  };
  const reads = () => gateway.requests.filter((request) => request.method === "resources/read");

  it("selects the first resource and reads its content over a fresh connection", async () => {
    await showResources();
    expect(within(details()).getByRole("heading", { level: 2 })).toHaveTextContent("my-server/one");
    expect(within(details()).getByText("memo://one").parentElement).toHaveTextContent("text/plain•memo://one");
    await waitFor(() =>
      expect(screen.getByTestId("resource-content").textContent).toBe(
        JSON.stringify({ uri: "memo://one", mimeType: "text/plain", text: "text of memo://one\nline 2" }, null, 2),
      ),
    );
    expect(screen.getByTestId("resource-content").textContent).toContain('"text of memo://one\\nline 2"');
    expect(gateway.connections).toBe(2);
    await waitFor(() => expect(gateway.openStreams).toBe(0));

    fireEvent.click(rows()[1]);
    await waitFor(() => expect(screen.getByTestId("resource-content")).toHaveTextContent("text of memo://two"));
    expect(reads().map((read) => read.params)).toEqual([{ uri: "memo://one" }, { uri: "memo://two" }]);
  });

  it("reads again after switching tabs, and on servers-changed only when the first uri differs", async () => {
    await showResources();
    await waitFor(() => expect(reads()).toHaveLength(1));
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Tools" }));
    expect(within(details()).getByRole("heading", { level: 2 })).toHaveTextContent("Fetch/fetch");
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Resources" }));
    await waitFor(() => expect(reads()).toHaveLength(2));

    act(() => bridge.emit("servers-changed", "changed"));
    await waitFor(() => expect(gateway.connections).toBe(4));
    await waitFor(() => expect(gateway.openStreams).toBe(0));
    expect(reads()).toHaveLength(2);

    const [one, two] = (gateway.offer.resources as { resources: { uri: string; name: string }[] }).resources;
    gateway.offer.resources = { resources: [two, one], _meta: { routes: {} } };
    act(() => bridge.emit("servers-changed", "changed"));
    await waitFor(() => expect(within(details()).getByRole("heading", { level: 2 })).toHaveTextContent(/^two$/));
    await waitFor(() => expect(reads()).toHaveLength(3));
    expect(reads()[2].params).toEqual({ uri: "memo://two" });
  });

  it("shows an empty box when the read fails or contents is empty", async () => {
    gateway.offer.read = (uri) => (uri === "memo://one" ? { contents: [] } : new Error("unreadable"));
    await showResources();
    await waitFor(() => expect(reads()).toHaveLength(1));
    await waitFor(() => expect(gateway.openStreams).toBe(0));
    expect(screen.getByTestId("resource-content")).toBeEmptyDOMElement();
    fireEvent.click(rows()[1]);
    await waitFor(() => expect(console.error).toHaveBeenCalled());
    await waitFor(() => expect(gateway.openStreams).toBe(0));
    expect(screen.getByTestId("resource-content")).toBeEmptyDOMElement();
  });
});
