import { createMemoryHistory, RouterProvider } from "@tanstack/react-router";
import { render } from "@testing-library/react";
import { EditorView } from "@uiw/react-codemirror";
import { vi } from "vitest";
import { builtinCatalogue } from "../catalogue/catalogue";
import type { CatalogueEntry } from "../catalogue/types";
import { createAppRouter } from "../shell/router";
import { FakeBridge } from "./fake-bridge";

// The page in a memory history at the given path.
export function renderRoute(path: string) {
  const history = createMemoryHistory({ initialEntries: [path] });
  const router = createAppRouter(history);
  render(<RouterProvider router={router} />);
  return router;
}

export function builtinEntry(name: string): CatalogueEntry {
  const entry = builtinCatalogue.servers.find((candidate) => candidate.name === name);
  if (!entry) throw new Error(`no built-in entry ${name}`);
  return entry;
}

// A bridge that answers the commands of the server pages: no cached catalogue, and
// reload, install and uninstall answered at once unless a test replaces them.
export function serverPageBridge(): FakeBridge {
  return new FakeBridge()
    .install()
    .command("read_servers", () => "{}")
    .command("reload", () => "reloaded")
    .command("install", () => "installed")
    .command("uninstall", () => "uninstalled");
}

// The start of a server-page test: that bridge, a gateway serving nothing and a quiet console.
// Tests undo the status stub with vi.unstubAllGlobals().
export function setUpServerPage(): FakeBridge {
  const bridge = serverPageBridge();
  stubGatewayStatus([]);
  vi.spyOn(console, "log").mockImplementation(() => {});
  return bridge;
}

// The gateway's status endpoint answering the given records.
export function stubGatewayStatus(records: { id: string; status: string }[]) {
  const fetch = vi.fn(async () => new Response(JSON.stringify(records)));
  vi.stubGlobal("fetch", fetch);
  return fetch;
}

// Replaces the text of the one code editor on the page, as a paste would.
export function pasteIntoEditor(text: string) {
  const content = document.querySelector(".cm-content");
  const view = content && EditorView.findFromDOM(content as HTMLElement);
  if (!view) throw new Error("no code editor on the page");
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
}

export function editorText(): string {
  const content = document.querySelector(".cm-content");
  const view = content && EditorView.findFromDOM(content as HTMLElement);
  if (!view) throw new Error("no code editor on the page");
  return view.state.doc.toString();
}
