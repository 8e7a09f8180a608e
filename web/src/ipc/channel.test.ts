import { describe, expect, it, vi } from "vitest";
import { FakeBridge } from "../test/fake-bridge";
import { Channel } from "./channel";
import { listen } from "./events";

describe("Channel", () => {
  it("travels as its channel text", () => {
    new FakeBridge().install();
    const channel = new Channel(() => {});
    expect(JSON.stringify({ channel })).toBe(`{"channel":"__CHANNEL__:${channel.id}"}`);
  });

  it("hands messages on in index order and releases the receiver after the end marker", () => {
    const bridge = new FakeBridge().install();
    const received: string[] = [];
    const channel = new Channel<string>((message) => received.push(message));

    bridge.deliver(channel.id, { index: 2, message: "c" });
    bridge.deliver(channel.id, { index: 3, end: true });
    bridge.deliver(channel.id, { index: 1, message: "b" });
    expect(received).toEqual([]);
    expect(bridge.closedChannels.has(channel.id)).toBe(false);

    bridge.deliver(channel.id, { index: 0, message: "a" });
    expect(received).toEqual(["a", "b", "c"]);
    expect(bridge.closedChannels.has(channel.id)).toBe(true);
  });

  it("ignores a repeated index", () => {
    const bridge = new FakeBridge().install();
    const received: number[] = [];
    const channel = new Channel<number>((message) => received.push(message));
    bridge.deliver(channel.id, { index: 0, message: 10 });
    bridge.deliver(channel.id, { index: 0, message: 11 });
    bridge.deliver(channel.id, { index: 1, message: 12 });
    expect(received).toEqual([10, 12]);
  });
});

describe("listen", () => {
  it("passes events on until unlistened", async () => {
    const bridge = new FakeBridge().install();
    const handler = vi.fn();
    const unlisten = await listen<string>("servers-changed", handler);
    expect(bridge.callsOf("plugin:event|listen")[0]).toMatchObject({ event: "servers-changed", target: { kind: "Any" } });

    bridge.emit("servers-changed", "changed");
    bridge.emit("other", "x");
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler.mock.calls[0][0]).toMatchObject({ event: "servers-changed", payload: "changed" });

    unlisten();
    await Promise.resolve();
    bridge.emit("servers-changed", "changed");
    expect(handler).toHaveBeenCalledTimes(1);
    expect(bridge.listenerCount("servers-changed")).toBe(0);
  });

  it("releases its channel when listening is refused", async () => {
    const bridge = new FakeBridge().install();
    bridge.command("plugin:event|listen", () => {
      throw "Command plugin:event|listen not allowed by ACL";
    });
    await expect(listen("servers-changed", () => {})).rejects.toBe("Command plugin:event|listen not allowed by ACL");
    expect(bridge.closedChannels.size).toBe(1);
  });
});
