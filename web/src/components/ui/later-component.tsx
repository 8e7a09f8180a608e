import { lazy, useState, type ComponentType } from "react";
import type { LaterModule } from "../../shell/later-modules";

// A component of a module kept off the first page. Where the module has loaded already, it is
// drawn at once; else it suspends until it has (a Suspense boundary above shows what stands in).
// Which of the two is fixed at its first drawing, so that it is never mounted twice.
export function laterComponent<M, P extends object>(module: LaterModule<M>, pick: (module: M) => ComponentType<P>): ComponentType<P> {
  const Lazy = lazy(() => module().then((loaded) => ({ default: pick(loaded) })));
  return function Later(props: P) {
    const [Shown] = useState<ComponentType<P>>(() => (module.loaded ? pick(module.loaded) : Lazy));
    return <Shown {...props} />;
  };
}
