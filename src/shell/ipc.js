// The page side of the bridge, injected before any page script. This file is
// one function expression; the shell calls it with the window's label.
//
// window.__AMBRIN_IPC__ (the contract of web/src/ipc/README.md):
//   windowLabel                    the label of this page's window
//   invoke(cmd, args) -> Promise   fulfilled with the JSON result, rejected
//                                  with the error value
//   channel(receive) -> id         frames {index, message} / {index, end: true}
//                                  go to `receive` as they arrive
//   closeChannel(id)               later frames for `id` are dropped
// The native side answers through __settle(id, ok, value) and __frame(id, frame).
(function (windowLabel) {
  "use strict";
  if (window.__AMBRIN_IPC__) return;

  const handler = window.webkit.messageHandlers.ipc;
  const pending = new Map();
  const receivers = new Map();
  let nextCall = 1;
  let nextChannel = 1;

  function invoke(cmd, args = {}) {
    return new Promise((resolve, reject) => {
      const id = nextCall++;
      const message = { id, cmd };
      if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
        // A raw body: the program's commands refuse it with their own text.
        const bytes = args instanceof ArrayBuffer ? new Uint8Array(args)
          : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
        message.bytes = Array.from(bytes);
      } else {
        message.args = args;
      }
      let text;
      try {
        text = JSON.stringify(message);
      } catch (error) {
        reject(String(error));
        return;
      }
      pending.set(id, { resolve, reject });
      handler.postMessage(text);
    });
  }

  const ipc = Object.freeze({
    windowLabel,
    invoke,
    channel(receive) {
      const id = nextChannel++;
      receivers.set(id, receive);
      return id;
    },
    closeChannel(id) {
      receivers.delete(id);
    },
    __settle(id, ok, value) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      (ok ? call.resolve : call.reject)(value);
    },
    __frame(id, frame) {
      const receive = receivers.get(id);
      if (!receive) return;
      try {
        receive(frame);
      } catch (error) {
        console.error(error);
      }
    },
  });
  Object.defineProperty(window, "__AMBRIN_IPC__", { value: ipc, enumerable: false });
})
