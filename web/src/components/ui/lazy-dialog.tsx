import { lazy, Suspense, useState, type ComponentType } from "react";

// A dialog whose code loads when it first opens. Until then it renders nothing, as the closed
// dialog would; once loaded it stays, so that it closes as it always does.
export function lazyDialog<P extends { open: boolean }>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  const Loaded = lazy(() => load().then((component) => ({ default: component })));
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
