import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fetchGatewayStatus, GATEWAY_STATUS_URL, readStatusWhileConnecting } from "./gateway-status";
import { randomInt } from "./random";

function answer(body: string, status = 200): Response {
  return new Response(body, { status });
}

describe("fetchGatewayStatus", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("makes 32 attempts 1500 ms apart, then passes the last error on without a console line", async () => {
    const fetch = vi.fn(async () => {
      throw new TypeError("Failed to fetch");
    });
    vi.stubGlobal("fetch", fetch);
    const result = fetchGatewayStatus();
    const settled = vi.fn();
    result.then(settled, settled);

    await vi.advanceTimersByTimeAsync(31 * 1500 - 1);
    expect(fetch).toHaveBeenCalledTimes(31);
    expect(settled).not.toHaveBeenCalled();

    await vi.advanceTimersByTimeAsync(1);
    await expect(result).rejects.toThrow("Failed to fetch");
    expect(fetch).toHaveBeenCalledTimes(32);
    expect(fetch).toHaveBeenCalledWith(GATEWAY_STATUS_URL);
    expect(console.error).toHaveBeenCalledTimes(31);
  });

  it("retries an answer that is not a list, and takes a list whatever the HTTP status", async () => {
    const fetch = vi
      .fn()
      .mockResolvedValueOnce(answer('{"id":"a","status":"running"}'))
      .mockResolvedValueOnce(answer("<html>bad gateway</html>"))
      .mockResolvedValueOnce(answer('[{"id":"a","status":"running"}]', 500));
    vi.stubGlobal("fetch", fetch);
    const result = fetchGatewayStatus();
    await vi.advanceTimersByTimeAsync(3000);
    const map = await result;
    expect(fetch).toHaveBeenCalledTimes(3);
    expect(map.get("a")).toEqual({ id: "a", status: "running" });
  });

  it("keeps the later of two records with the same id", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () =>
        answer('[{"id":"a","status":"connecting"},{"id":"b","status":"error"},{"id":"a","status":"running","tools":3}]'),
      ),
    );
    const map = await fetchGatewayStatus();
    expect(map.size).toBe(2);
    expect(map.get("a")).toEqual({ id: "a", status: "running", tools: 3 });
  });
});

describe("readStatusWhileConnecting", () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("reads again after 3 to 5 seconds while a server connects, and stops at the first settled answer", async () => {
    vi.useFakeTimers();
    vi.spyOn(Math, "random").mockReturnValue(0.5);
    const fetch = vi
      .fn()
      .mockResolvedValueOnce(answer('[{"id":"a","status":"connecting"}]'))
      .mockResolvedValueOnce(answer('[{"id":"a","status":"connecting"}]'))
      .mockResolvedValueOnce(answer('[{"id":"a","status":"running"}]'));
    vi.stubGlobal("fetch", fetch);
    const answers: string[] = [];
    const chain = readStatusWhileConnecting((map) => answers.push(map.get("a")!.status));

    await vi.advanceTimersByTimeAsync(0);
    expect(answers).toEqual(["connecting"]);
    await vi.advanceTimersByTimeAsync(3999);
    expect(fetch).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(answers).toEqual(["connecting", "connecting"]);
    await vi.advanceTimersByTimeAsync(4000);
    await chain;
    expect(answers).toEqual(["connecting", "connecting", "running"]);
    expect(fetch).toHaveBeenCalledTimes(3);
  });

  it("ends quietly when the reader is no longer shown", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => answer('[{"id":"a","status":"connecting"}]')));
    const onAnswer = vi.fn();
    await readStatusWhileConnecting(onAnswer, () => false);
    expect(onAnswer).not.toHaveBeenCalled();
  });
});

describe("randomInt", () => {
  it.each([
    [0, 3000],
    [0.9999999, 5000],
    [0.5, 4000],
  ])("with a draw of %f between 3000 and 5000 gives %i", (draw, expected) => {
    expect(randomInt(3000, 5000, () => draw)).toBe(expected);
  });
});
