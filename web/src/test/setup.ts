import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach } from "vitest";
import { installListLayout, resetListLayout } from "./list-layout";

// jsdom has no media queries; the toasts ask for the colour preference.
window.matchMedia ??= (query: string) =>
  ({
    matches: false,
    media: query,
    onchange: null,
    addEventListener: () => {},
    removeEventListener: () => {},
    addListener: () => {},
    removeListener: () => {},
    dispatchEvent: () => false,
  }) as MediaQueryList;

// Role queries walk the whole page, which takes long on a busy machine. What the pages load on
// first use is not waited for here: page tests load it before they start (test/page-modules.ts).
configure({ asyncUtilTimeout: 3000 });

// jsdom lays nothing out: the install log scrolls its end into view, and CodeMirror
// measures text ranges.
Element.prototype.scrollIntoView ??= () => {};
const noRects = () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
Range.prototype.getClientRects ??= noRects;
Range.prototype.getBoundingClientRect ??= () => new DOMRect();
installListLayout();

afterEach(() => {
  cleanup();
  resetListLayout();
  // Toasts live in the library's module state and would reappear in the next test's toast area.
  toast.dismiss();
  delete window.__AMBRIN_IPC__;
});
