type Load = () => Promise<unknown>;

// Runs the task when the page is next idle; where the page cannot tell, once the next frame has
// been drawn.
function whenIdle(task: () => void) {
  if (typeof requestIdleCallback === "function") requestIdleCallback(() => task());
  else requestAnimationFrame(() => setTimeout(task));
}

// Starts each load once, at the first idle moment after the mark is set: the code the first page
// left out loads without delaying that page, and before its first use.
export function preloadAfterMark(mark: string, loads: readonly Load[]): void {
  const start = () => whenIdle(() => loads.forEach((load) => load().catch(console.error)));
  if (performance.getEntriesByName(mark, "mark").length > 0) {
    start();
    return;
  }
  const observer = new PerformanceObserver((entries) => {
    if (entries.getEntriesByName(mark, "mark").length === 0) return;
    observer.disconnect();
    start();
  });
  observer.observe({ entryTypes: ["mark"] });
}
