// The object the native shell injects before any page script (see README.md).

export type ChannelFrame = { index: number; message: unknown } | { index: number; end: true };

export interface AmbrinIpc {
  readonly windowLabel: string;
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  channel(receive: (frame: ChannelFrame) => void): number;
  closeChannel(id: number): void;
}

declare global {
  interface Window {
    __AMBRIN_IPC__?: AmbrinIpc;
  }
}

export function bridge(): AmbrinIpc {
  const ipc = window.__AMBRIN_IPC__;
  if (!ipc) throw new Error("The native bridge is not available in this page");
  return ipc;
}
