import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { preloadAfterMark } from "./idle-preload";

const MARK = "test:first-page";

// The callbacks the page asked the browser for, run when the test says.
function requests(name: "requestIdleCallback" | "requestAnimationFrame"): (() => void)[] {
  const asked: (() => void)[] = [];
  vi.stubGlobal(name, (callback: () => void) => asked.push(callback));
  return asked;
}

// Sets the mark and resolves once an observer of the test's own has been told of it, and so every
// observer that was listening.
function setMark(name: string): Promise<void> {
  return new Promise((resolve) => {
    const observer = new PerformanceObserver((entries) => {
      if (entries.getEntriesByName(name, "mark").length === 0) return;
      observer.disconnect();
      resolve();
    });
    observer.observe({ entryTypes: ["mark"] });
    performance.mark(name);
  });
}

const fakeLoads = () => [vi.fn(() => Promise.resolve({})), vi.fn(() => Promise.resolve({}))];

beforeEach(() => {
  performance.clearMarks();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("preloadAfterMark", () => {
  it("starts each load once, at the first idle moment after the mark, and never again", async () => {
    const idle = requests("requestIdleCallback");
    const loads = fakeLoads();
    preloadAfterMark(MARK, loads);
    await setMark("test:another-mark");
    expect(idle).toHaveLength(0);

    await setMark(MARK);
    expect(idle).toHaveLength(1);
    loads.forEach((load) => expect(load).not.toHaveBeenCalled());
    idle[0]();
    loads.forEach((load) => expect(load).toHaveBeenCalledTimes(1));

    await setMark(MARK);
    expect(idle).toHaveLength(1);
    loads.forEach((load) => expect(load).toHaveBeenCalledTimes(1));
  });

  it("waits only for the idle moment when the mark was set before", () => {
    performance.mark(MARK);
    const idle = requests("requestIdleCallback");
    const loads = fakeLoads();
    preloadAfterMark(MARK, loads);
    expect(idle).toHaveLength(1);
    loads.forEach((load) => expect(load).not.toHaveBeenCalled());
    idle[0]();
    loads.forEach((load) => expect(load).toHaveBeenCalledTimes(1));
  });

  it("without idle callbacks, starts the loads after the next frame has been drawn", async () => {
    vi.stubGlobal("requestIdleCallback", undefined);
    const frames = requests("requestAnimationFrame");
    const loads = fakeLoads();
    preloadAfterMark(MARK, loads);
    await setMark(MARK);
    expect(frames).toHaveLength(1);
    loads.forEach((load) => expect(load).not.toHaveBeenCalled());
    frames[0]();
    await vi.waitFor(() => loads.forEach((load) => expect(load).toHaveBeenCalledTimes(1)));
  });

  it("logs a load that fails and still starts the others", async () => {
    performance.mark(MARK);
    const idle = requests("requestIdleCallback");
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const [failing, other] = [vi.fn(() => Promise.reject(new Error("chunk gone"))), vi.fn(() => Promise.resolve({}))];
    preloadAfterMark(MARK, [failing, other]);
    idle[0]();
    expect(other).toHaveBeenCalledTimes(1);
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith(new Error("chunk gone")));
  });
});
