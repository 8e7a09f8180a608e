import { Suspense, useState, type ComponentType } from "react";
import type { LaterModule } from "../../shell/later-modules";
import { laterComponent } from "./later-component";

// A dialog whose code loads when it first opens, unless it has loaded ahead. Until then it
// renders nothing, as the closed dialog would; once loaded it stays, so that it closes as it
// always does.
export function lazyDialog<M, P extends { open: boolean }>(module: LaterModule<M>, pick: (module: M) => ComponentType<P>): ComponentType<P> {
  const Loaded = laterComponent(module, pick);
  return function LazyDialog(props: P) {
    const [opened, setOpened] = useState(props.open);
    if (props.open && !opened) setOpened(true);
    return opened ? (
      <Suspense fallback={null}>
        <Loaded {...props} />
      </Suspense>
    ) : null;
  };
}
