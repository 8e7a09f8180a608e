// jsdom lays nothing out, so the server list's scrolling area would have no height and its
// virtual rows would not be drawn. Here that area reports the height a test gives it (by default
// one tall enough for every row of the built-in catalogue), its content is as tall as the height
// its rows are given, and a scroll it is asked for moves it at once, within that content, and
// tells its listeners, as a browser would.
const TALL_PX = 4000;
let listHeight = TALL_PX;

export function setListHeight(px: number) {
  listHeight = px;
}

export function resetListLayout() {
  listHeight = TALL_PX;
}

// Server rows are 4.75rem high with 0.25rem between them, at jsdom's 16 px to the rem.
export const ROW_PX = 76;
export const STRIDE_PX = 80;

// Where a drawn row's top lies within the list's content.
export function rowTop(row: HTMLElement): number {
  return Number(/translateY\((-?[\d.]+)px\)/.exec(row.parentElement!.style.transform)![1]);
}

// Whether a drawn row lies wholly within the view of its scrolled list.
export function rowInView(row: HTMLElement): boolean {
  const list = row.closest<HTMLElement>("[data-testid=server-list]")!;
  const top = rowTop(row);
  return top >= list.scrollTop && top + ROW_PX <= list.scrollTop + list.clientHeight;
}

const isList = (element: Element) => element instanceof HTMLElement && element.dataset.testid === "server-list";
const contentHeight = (list: Element) => parseFloat((list.lastElementChild as HTMLElement | null)?.style.height ?? "") || 0;

export function installListLayout() {
  const clientHeight = Object.getOwnPropertyDescriptor(Element.prototype, "clientHeight")!;
  const scrollHeight = Object.getOwnPropertyDescriptor(Element.prototype, "scrollHeight")!;
  Object.defineProperty(HTMLElement.prototype, "clientHeight", {
    configurable: true,
    get(this: HTMLElement) {
      return isList(this) ? listHeight : clientHeight.get!.call(this);
    },
  });
  Object.defineProperty(HTMLElement.prototype, "scrollHeight", {
    configurable: true,
    get(this: HTMLElement) {
      return isList(this) ? contentHeight(this) : scrollHeight.get!.call(this);
    },
  });
  Element.prototype.scrollTo = function scrollTo(this: Element, options?: ScrollToOptions | number, y?: number) {
    const top = typeof options === "number" ? y : options?.top;
    if (top === undefined) return;
    this.scrollTop = Math.max(0, Math.min(top, this.scrollHeight - this.clientHeight));
    this.dispatchEvent(new Event("scroll"));
  } as Element["scrollTo"];
  // Nothing changes size without layout.
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
}
