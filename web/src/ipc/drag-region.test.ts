import { afterEach, describe, expect, it } from "vitest";
import { FakeBridge } from "../test/fake-bridge";
import { installDragRegions } from "./drag-region";

let remove: () => void = () => {};
afterEach(() => {
  remove();
  document.body.innerHTML = "";
});

function press(target: Element, init: MouseEventInit): MouseEvent {
  const event = new MouseEvent("mousedown", { bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event;
}

describe("drag regions", () => {
  it("moves the window on a primary press and toggles maximise on a double press", async () => {
    const bridge = new FakeBridge("settings").install();
    document.body.innerHTML = '<div id="region" data-ambrin-drag-region><button id="inside"></button></div><div id="off" data-ambrin-drag-region="false"></div>';
    remove = installDragRegions();
    const region = document.getElementById("region")!;

    expect(press(region, { button: 0, detail: 1 }).defaultPrevented).toBe(true);
    press(region, { button: 0, detail: 2 });
    press(region, { button: 2, detail: 1 });
    press(document.getElementById("inside")!, { button: 0, detail: 1 });
    press(document.getElementById("off")!, { button: 0, detail: 1 });
    await Promise.resolve();

    expect(bridge.calls.map((call) => call.cmd)).toEqual(["plugin:window|start_dragging", "plugin:window|internal_toggle_maximize"]);
    expect(bridge.calls[0].args).toEqual({ label: "settings" });
  });
});
