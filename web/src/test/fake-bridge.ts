import type { AmbrinIpc, ChannelFrame } from "../ipc/bridge";

type Handler = (args: Record<string, unknown>) => unknown;

interface Listener {
  event: string;
  channelId: number;
}

// An in-page stand-in for the native side, implementing the contract of ipc/README.md:
// commands answered by test handlers, the store and event facilities kept in memory.
export class FakeBridge implements AmbrinIpc {
  readonly calls: { cmd: string; args: Record<string, unknown> }[] = [];
  readonly titles: string[] = [];
  readonly commands = new Map<string, Handler>();
  readonly stores = new Map<string, Map<string, unknown>>();
  readonly closedChannels = new Set<number>();
  #receivers = new Map<number, (frame: ChannelFrame) => void>();
  #nextIndex = new Map<number, number>();
  #listeners = new Map<number, Listener>();
  // Shared by all instances: a page's store handles keep their resource ids across tests.
  static readonly #rids = new Map<string, number>();
  #nextId = 1;

  constructor(readonly windowLabel = "main") {}

  install(): this {
    window.__AMBRIN_IPC__ = this;
    return this;
  }

  command(name: string, handler: Handler): this {
    this.commands.set(name, handler);
    return this;
  }

  store(path: string): Map<string, unknown> {
    let store = this.stores.get(path);
    if (!store) {
      store = new Map();
      this.stores.set(path, store);
    }
    return store;
  }

  callsOf(cmd: string): Record<string, unknown>[] {
    return this.calls.filter((call) => call.cmd === cmd).map((call) => call.args);
  }

  channel(receive: (frame: ChannelFrame) => void): number {
    const id = this.#nextId++;
    this.#receivers.set(id, receive);
    return id;
  }

  closeChannel(id: number): void {
    this.#receivers.delete(id);
    this.closedChannels.add(id);
  }

  // Hands one frame to a channel as the native side would.
  deliver(id: number, frame: ChannelFrame): void {
    this.#receivers.get(id)?.(frame);
  }

  // Emits an event to every listener, as native emits reach all windows.
  emit(event: string, payload: unknown): void {
    for (const [eventId, listener] of this.#listeners) {
      if (listener.event !== event) continue;
      const index = this.#nextIndex.get(listener.channelId) ?? 0;
      this.#nextIndex.set(listener.channelId, index + 1);
      this.deliver(listener.channelId, { index, message: { event, id: eventId, payload } });
    }
  }

  listenerCount(event: string): number {
    return [...this.#listeners.values()].filter((listener) => listener.event === event).length;
  }

  async invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
    this.calls.push({ cmd, args });
    await Promise.resolve();
    const handler = this.commands.get(cmd);
    if (handler) return handler(args);
    if (cmd.startsWith("plugin:")) return this.#facility(cmd, args);
    throw `Command ${cmd} not found`;
  }

  #storeOf(rid: unknown): { path: string; store: Map<string, unknown> } {
    for (const [path, id] of FakeBridge.#rids) if (id === rid) return { path, store: this.store(path) };
    throw "unknown resource id";
  }

  #changed(rid: number, key: string, exists: boolean, value: unknown): void {
    this.emit("store://change", { resourceId: rid, key, exists, value: exists ? value : null });
  }

  #facility(cmd: string, args: Record<string, unknown>): unknown {
    switch (cmd) {
      case "plugin:store|load": {
        const path = args.path as string;
        if (!FakeBridge.#rids.has(path)) FakeBridge.#rids.set(path, 1000 + FakeBridge.#rids.size);
        this.store(path);
        return FakeBridge.#rids.get(path);
      }
      case "plugin:store|get": {
        const { store } = this.#storeOf(args.rid);
        const key = args.key as string;
        return store.has(key) ? [store.get(key), true] : [null, false];
      }
      case "plugin:store|set": {
        this.#storeOf(args.rid).store.set(args.key as string, args.value);
        this.#changed(args.rid as number, args.key as string, true, args.value);
        return null;
      }
      case "plugin:store|has":
        return this.#storeOf(args.rid).store.has(args.key as string);
      case "plugin:store|delete": {
        const removed = this.#storeOf(args.rid).store.delete(args.key as string);
        if (removed) this.#changed(args.rid as number, args.key as string, false, null);
        return removed;
      }
      case "plugin:store|values":
        return [...this.#storeOf(args.rid).store.values()];
      case "plugin:store|entries":
        return [...this.#storeOf(args.rid).store.entries()];
      case "plugin:event|listen": {
        const eventId = this.#nextId++;
        this.#listeners.set(eventId, { event: args.event as string, channelId: args.handler as number });
        return eventId;
      }
      case "plugin:event|unlisten":
        this.#listeners.delete(args.eventId as number);
        return null;
      case "plugin:window|set_title":
        this.titles.push(args.value as string);
        return null;
      case "plugin:window|start_dragging":
      case "plugin:window|internal_toggle_maximize":
        return null;
      case "plugin:app|name":
        return "Ambrin";
      case "plugin:app|version":
        return "0.5.1";
      default:
        throw `Command ${cmd} not allowed by ACL`;
    }
  }
}
