// The program that started the gateway with --sse may die without ending it
// (killed, crashed). Its child is then given to another parent, which shows as
// a change of the parent's process id; the gateway ends itself on seeing that.

export interface ParentWatchOptions {
  intervalMs?: number;
  parentPid?: () => number; // reads the current parent's id; process.ppid is read afresh each time
}

export function watchParent(onGone: () => void, options: ParentWatchOptions = {}): () => void {
  const parentPid = options.parentPid ?? (() => process.ppid);
  const first = parentPid();
  const timer = setInterval(() => {
    if (parentPid() === first) return;
    clearInterval(timer);
    onGone();
  }, options.intervalMs ?? 1000);
  // The watch alone keeps no gateway running.
  timer.unref();
  return () => clearInterval(timer);
}
