import { bridge } from "./bridge";
import { invoke } from "./invoke";

// Operations on the window that shows this page.

export function setWindowTitle(title: string): Promise<void> {
  return invoke("plugin:window|set_title", { label: bridge().windowLabel, value: title });
}

export function startDragging(): Promise<void> {
  return invoke("plugin:window|start_dragging", { label: bridge().windowLabel });
}

export function toggleMaximize(): Promise<void> {
  return invoke("plugin:window|internal_toggle_maximize", { label: bridge().windowLabel });
}
