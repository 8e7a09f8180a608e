import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { Toaster } from "../components/ui/toaster";
import type { DownloadEvent, Update } from "../ipc/updater";
import { FakeBridge } from "../test/fake-bridge";
import { loadPageModules } from "../test/page-modules";
import { AboutPage } from "./about-page";
import { GeneralPage } from "./general-page";
import { progressPercent } from "./use-update";

const UPDATE: Update = {
  rid: 7,
  currentVersion: "0.5.1",
  version: "0.6.0",
  date: "2025-06-01T00:00:00Z",
  body: "Fixes",
  rawJson: { version: "0.6.0" },
};
const BYTES_RID = 8;

interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (reason: unknown) => void;
}

function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

let bridge: FakeBridge;
let checkAnswer: Deferred<Update | null>;
let downloadAnswer: Deferred<number>;
let channelId: number;
let sent: number;

// Sends download events as the native side does, one frame each.
function send(...events: DownloadEvent[]) {
  act(() => {
    for (const message of events) bridge.deliver(channelId, { index: sent++, message });
  });
}

function showAbout() {
  render(
    <>
      <AboutPage />
      <Toaster />
    </>,
  );
}

const updates = () => screen.getByRole("region", { name: "Updates" });
const checkButton = () => within(updates()).getByRole("button", { name: /Check for updates|Downloading/ });

beforeAll(loadPageModules);

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  sent = 0;
  checkAnswer = deferred();
  downloadAnswer = deferred();
  bridge = new FakeBridge("settings")
    .install()
    .command("plugin:updater|check", () => checkAnswer.promise)
    .command("plugin:updater|download", ({ onEvent }) => {
      channelId = Number(String(onEvent).replace("__CHANNEL__:", ""));
      return downloadAnswer.promise;
    })
    .command("plugin:updater|install", () => null)
    .command("plugin:process|restart", () => null)
    .command("stop", () => null);
});

describe("GeneralPage", () => {
  it("sets the title and shows the one theme", async () => {
    render(<GeneralPage />);
    await waitFor(() => expect(bridge.titles).toEqual(["General"]));
    expect(screen.getByText("Theme")).toBeInTheDocument();
    const theme = screen.getByTestId("theme");
    expect(theme).toHaveTextContent("Light");
    expect(within(theme).getByRole("img", { name: "Light" })).toHaveAttribute("src", "/light.png");
  });
});

describe("AboutPage", () => {
  it("sets the title and shows the version, read after the name, with support and copyright", async () => {
    showAbout();
    const version = screen.getByRole("region", { name: "Version" });
    await waitFor(() => expect(version).toHaveTextContent("Version0.5.1"));
    expect(bridge.titles).toEqual(["About"]);
    const reads = bridge.calls.map((call) => call.cmd).filter((cmd) => cmd.startsWith("plugin:app|"));
    expect(reads).toEqual(["plugin:app|name", "plugin:app|version"]);
    const link = within(screen.getByRole("region", { name: "Support" })).getByRole("link");
    expect(link).toHaveAttribute("href", `mailto:${link.textContent}`);
    expect(link).toHaveAttribute("target", "_blank");
    expect(within(screen.getByRole("region", { name: "Copyright" })).getByRole("paragraph").textContent).not.toBe("");
    expect(checkButton()).toHaveTextContent("Check for updates");
  });

  it("leaves the version empty when the name cannot be read", async () => {
    bridge.command("plugin:app|name", () => {
      throw "not allowed";
    });
    showAbout();
    await waitFor(() => expect(console.error).toHaveBeenCalledWith("not allowed"));
    expect(screen.getByRole("region", { name: "Version" })).toHaveTextContent(/^Version$/);
    expect(bridge.calls.some((call) => call.cmd === "plugin:app|version")).toBe(false);
  });

  it("says up to date after a check without a newer release; the next click hides it while checking", async () => {
    showAbout();
    fireEvent.click(checkButton());
    await waitFor(() => expect(checkButton()).toBeDisabled());
    expect(bridge.callsOf("plugin:updater|check")).toEqual([{}]);
    act(() => checkAnswer.resolve(null));
    expect(await screen.findByText("You're up to date!")).toBeInTheDocument();
    expect(checkButton()).toBeEnabled();

    checkAnswer = deferred();
    fireEvent.click(checkButton());
    expect(screen.queryByText("You're up to date!")).toBeNull();
    expect(checkButton()).toBeDisabled();
  });

  it("downloads with progress, then offers the restart once the download has returned", async () => {
    showAbout();
    fireEvent.click(checkButton());
    act(() => checkAnswer.resolve(UPDATE));
    await waitFor(() => expect(bridge.callsOf("plugin:updater|download")).toHaveLength(1));
    expect(bridge.callsOf("plugin:updater|download")[0]).toEqual({ onEvent: `__CHANNEL__:${channelId}`, rid: 7 });

    send({ event: "Started", data: { contentLength: 1000 } });
    expect(checkButton()).toHaveTextContent("Downloading 0.6.0");
    expect(checkButton()).toBeDisabled();
    const shown: string[] = [];
    for (const chunkLength of [300, 300, 300, 100]) {
      send({ event: "Progress", data: { chunkLength } });
      shown.push(screen.getByRole("progressbar").getAttribute("aria-valuenow")!);
    }
    expect(shown).toEqual(["30", "60", "90", "100"]);

    send({ event: "Finished" });
    expect(screen.queryByRole("progressbar")).toBeNull();
    expect(within(updates()).queryByRole("button")).toBeNull();

    act(() => downloadAnswer.resolve(BYTES_RID));
    expect(await screen.findByRole("button", { name: "Restart to Update" })).toBeInTheDocument();
  });

  it("on Restart to Update stops the gateway, installs, then restarts; a failed stop goes no further", async () => {
    let stopFails = true;
    bridge.command("stop", () => {
      if (stopFails) throw "stop failed";
      return null;
    });
    showAbout();
    fireEvent.click(checkButton());
    act(() => checkAnswer.resolve(UPDATE));
    await waitFor(() => expect(bridge.callsOf("plugin:updater|download")).toHaveLength(1));
    send({ event: "Started", data: {} }, { event: "Progress", data: { chunkLength: 5 } }, { event: "Finished" });
    act(() => downloadAnswer.resolve(BYTES_RID));
    const restart = await screen.findByRole("button", { name: "Restart to Update" });

    fireEvent.click(restart);
    await waitFor(() => expect(console.error).toHaveBeenCalledWith("stop failed"));
    expect(bridge.callsOf("plugin:updater|install")).toEqual([]);
    expect(restart).toBeInTheDocument();

    stopFails = false;
    fireEvent.click(restart);
    await waitFor(() => expect(bridge.callsOf("plugin:process|restart")).toHaveLength(1));
    const order = bridge.calls.map((call) => call.cmd).filter((cmd) => /stop|install|restart/.test(cmd));
    expect(order).toEqual(["stop", "stop", "plugin:updater|install", "plugin:process|restart"]);
    expect(bridge.callsOf("plugin:updater|install")).toEqual([{ updateRid: 7, bytesRid: BYTES_RID }]);
  });

  it("sends one install while one runs, however often Restart to Update is clicked; a failed one may be tried again", async () => {
    let installAnswer = deferred<null>();
    bridge.command("plugin:updater|install", () => installAnswer.promise);
    showAbout();
    fireEvent.click(checkButton());
    act(() => checkAnswer.resolve(UPDATE));
    await waitFor(() => expect(bridge.callsOf("plugin:updater|download")).toHaveLength(1));
    send({ event: "Started", data: {} }, { event: "Finished" });
    act(() => downloadAnswer.resolve(BYTES_RID));
    const restart = await screen.findByRole("button", { name: "Restart to Update" });

    fireEvent.click(restart);
    fireEvent.click(restart);
    await waitFor(() => expect(bridge.callsOf("plugin:updater|install")).toHaveLength(1));
    expect(restart).toBeDisabled();
    fireEvent.click(restart);
    expect(bridge.callsOf("stop")).toHaveLength(1);

    act(() => installAnswer.reject("another install is under way"));
    await waitFor(() => expect(restart).toBeEnabled());
    expect(bridge.callsOf("plugin:process|restart")).toEqual([]);

    installAnswer = deferred<null>();
    fireEvent.click(restart);
    await waitFor(() => expect(bridge.callsOf("plugin:updater|install")).toHaveLength(2));
    act(() => installAnswer.resolve(null));
    await waitFor(() => expect(bridge.callsOf("plugin:process|restart")).toHaveLength(1));
    expect(bridge.callsOf("stop")).toHaveLength(2);
  });

  it.each([
    ["a failed check", false, "Could not fetch a valid release JSON from the remote"],
    ["a failed signature check after Finished", true, "signature verification failed"],
  ])("reports %s and offers the check again", async (_case, downloadFirst, text) => {
    showAbout();
    fireEvent.click(checkButton());
    if (downloadFirst) {
      act(() => checkAnswer.resolve(UPDATE));
      await waitFor(() => expect(bridge.callsOf("plugin:updater|download")).toHaveLength(1));
      send({ event: "Started", data: { contentLength: 10 } }, { event: "Progress", data: { chunkLength: 10 } });
      send({ event: "Finished" });
      act(() => downloadAnswer.reject(text));
    } else {
      act(() => checkAnswer.reject(text));
    }
    expect(await screen.findByText(text)).toBeInTheDocument();
    await waitFor(() => expect(checkButton()).toHaveTextContent("Check for updates"));
    expect(checkButton()).toBeEnabled();
    expect(screen.queryByRole("button", { name: "Restart to Update" })).toBeNull();
  });
});

describe("progressPercent", () => {
  it.each([
    [300, 1000, 30],
    [999, 1000, 99],
    [1000, 1000, 100],
    [1, 3, 33],
    [1200, 1000, 100],
    [500, 0, 0],
  ])("%i of %i bytes is %i", (received, total, percent) => {
    expect(progressPercent(received, total)).toBe(percent);
  });
});
