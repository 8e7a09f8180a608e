import { bridge, type AmbrinIpc, type ChannelFrame } from "./bridge";

// A native-to-page message channel. Frames may arrive out of order; messages reach
// the handler in index order and the receiver is released after the end marker.
export class Channel<T> {
  readonly id: number;
  readonly #ipc: AmbrinIpc = bridge();
  #next = 0;
  #held = new Map<number, T>();
  #endIndex: number | undefined;

  constructor(private readonly onMessage: (message: T) => void) {
    this.id = this.#ipc.channel((frame) => this.#receive(frame));
  }

  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }

  #receive(frame: ChannelFrame): void {
    if ("end" in frame) {
      this.#endIndex = frame.index;
    } else if (frame.index >= this.#next) {
      this.#held.set(frame.index, frame.message as T);
    }
    while (this.#held.has(this.#next)) {
      const message = this.#held.get(this.#next) as T;
      this.#held.delete(this.#next);
      this.#next += 1;
      this.onMessage(message);
    }
    if (this.#endIndex !== undefined && this.#next >= this.#endIndex) this.close();
  }

  // Stops delivery; later frames are dropped by the bridge.
  close(): void {
    this.#ipc.closeChannel(this.id);
  }
}
