import { startDragging, toggleMaximize } from "./window";

// Attribute that marks an element as a window drag region.
export const DRAG_REGION_ATTRIBUTE = "data-ambrin-drag-region";

// Turns primary-button presses on marked elements into window moves (single press)
// and maximise toggles (double press). Answers the function that removes the handler.
export function installDragRegions(root: Document = document): () => void {
  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return;
    const mark = event.target.getAttribute(DRAG_REGION_ATTRIBUTE);
    if (mark === null || mark === "false") return;
    event.preventDefault();
    void (event.detail === 2 ? toggleMaximize() : startDragging());
  };
  root.addEventListener("mousedown", onMouseDown);
  return () => root.removeEventListener("mousedown", onMouseDown);
}
