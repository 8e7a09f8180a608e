import { Suspense, useSyncExternalStore } from "react";
import { laterComponent } from "./later-component";
import { laterModules } from "../../shell/later-modules";

// The toast library loads with the first toast; until then the toast area is empty.
const library = laterModules.toasts;

let used = false;
const listeners = new Set<() => void>();

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

function show(kind: "success" | "error", text: string) {
  if (!used) {
    used = true;
    listeners.forEach((listener) => listener());
  }
  // A toast raised before the area subscribes is handed to it when it does.
  library().then(({ toast: raise }) => raise[kind](text), console.error);
}

export const toast = {
  success: (text: string) => show("success", text),
  error: (text: string) => show("error", text),
};

const ToastArea = laterComponent(library, ({ Toaster: Sonner }) => function ToastArea() {
  return <Sonner position="top-right" visibleToasts={3} duration={4000} theme="system" />;
});

// Toast area at the top right: at most three visible, four seconds each.
export function Toaster() {
  const shown = useSyncExternalStore(subscribe, () => used);
  return shown ? (
    <Suspense fallback={null}>
      <ToastArea />
    </Suspense>
  ) : null;
}
