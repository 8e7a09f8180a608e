// The page side of the bridge, run before any page script. Defines
// window.__AMBRIN_IPC__:
//   invoke(cmd, args) -> Promise   fulfilled with the command's JSON result,
//                                  rejected with its error value
//   channel(onmessage) -> Channel  a progress channel; pass it (or String(it))
//                                  as an argument; messages arrive in order
//   listen(event, handler) -> unlisten
// The native side answers through __settle, __message, __end and __event.
(() => {
  "use strict";
  if (window.__AMBRIN_IPC__) return;

  const post = (message) => window.webkit.messageHandlers.ipc.postMessage(JSON.stringify(message));
  const pending = new Map();
  const channels = new Map();
  const listeners = new Map();
  let nextCall = 1;
  let nextChannel = 1;

  const isBytes = (value) => value instanceof ArrayBuffer || ArrayBuffer.isView(value);

  function invoke(cmd, args = {}) {
    return new Promise((resolve, reject) => {
      const id = nextCall++;
      pending.set(id, { resolve, reject });
      const message = { id, cmd };
      if (isBytes(args)) {
        const view = args instanceof ArrayBuffer ? new Uint8Array(args)
          : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
        message.bytes = Array.from(view);
      } else {
        message.args = args;
      }
      try {
        post(message);
      } catch (error) {
        pending.delete(id);
        reject(String(error));
      }
    });
  }

  class Channel {
    constructor(onmessage) {
      this.id = nextChannel++;
      this.onmessage = onmessage || (() => {});
      this.next = 0;
      this.early = new Map();
      this.end = null;
      channels.set(this.id, this);
    }
    deliver(index, message) {
      this.early.set(index, message);
      while (this.early.has(this.next)) {
        const value = this.early.get(this.next);
        this.early.delete(this.next);
        this.next++;
        try {
          this.onmessage(value);
        } catch (error) {
          console.error(error);
        }
      }
      this.release();
    }
    close(index) {
      this.end = index;
      this.release();
    }
    // The handler is let go once every message before the end marker was handed on.
    release() {
      if (this.end !== null && this.next >= this.end) channels.delete(this.id);
    }
    toString() {
      return `__CHANNEL__:${this.id}`;
    }
    toJSON() {
      return this.toString();
    }
  }

  function listen(event, handler) {
    if (!listeners.has(event)) listeners.set(event, new Set());
    const entry = { handler };
    listeners.get(event).add(entry);
    return () => listeners.get(event)?.delete(entry);
  }

  const ipc = Object.freeze({
    invoke,
    channel: (onmessage) => new Channel(onmessage),
    listen,
    __settle(id, ok, value) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      (ok ? call.resolve : call.reject)(value);
    },
    __message(channel, index, message) {
      channels.get(channel)?.deliver(index, message);
    },
    __end(channel, index) {
      channels.get(channel)?.close(index);
    },
    __event(event, payload) {
      for (const { handler } of [...(listeners.get(event) || [])]) {
        try {
          handler({ event, payload });
        } catch (error) {
          console.error(error);
        }
      }
    },
  });
  Object.defineProperty(window, "__AMBRIN_IPC__", { value: ipc, enumerable: false });
})();
