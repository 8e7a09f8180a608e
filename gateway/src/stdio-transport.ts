// The stdio transport of both sides: one JSON-RPC message per line.
// As a server (clients on our standard input) malformed lines are answered with JSON-RPC errors;
// as a client (a server's output) they are handed to `onMalformed`, since servers sometimes log there.

import type { Readable, Writable } from "node:stream";
import type { Transport } from "@modelcontextprotocol/sdk/shared/transport.js";
import type { JSONRPCMessage } from "@modelcontextprotocol/sdk/types.js";
import { decodeText } from "./jsonrpc.js";

export class LineTransport implements Transport {
  onclose?: () => void;
  onerror?: (error: Error) => void;
  onmessage?: (message: JSONRPCMessage) => void;
  private buffer = "";
  private closed = false;

  constructor(
    private readonly input: Readable,
    private readonly output: Writable,
    private readonly onMalformed?: (line: string) => void,
  ) {}

  async start(): Promise<void> {
    this.input.setEncoding("utf8");
    this.input.on("data", (chunk: string) => this.receive(chunk));
    this.input.on("end", () => void this.close());
    this.input.on("error", (e: Error) => this.onerror?.(e));
    this.output.on("error", (e: Error) => this.onerror?.(e));
  }

  async send(message: JSONRPCMessage): Promise<void> {
    if (this.closed) throw new Error("Not connected");
    this.output.write(`${JSON.stringify(message)}\n`);
  }

  async close(): Promise<void> {
    if (this.closed) return;
    this.closed = true;
    this.input.pause();
    this.onclose?.();
  }

  private receive(chunk: string): void {
    this.buffer += chunk;
    let end: number;
    while ((end = this.buffer.indexOf("\n")) >= 0) {
      const line = this.buffer.slice(0, end).replace(/\r$/, "");
      this.buffer = this.buffer.slice(end + 1);
      if (line.trim() === "") continue;
      const decoded = decodeText(line);
      if ("message" in decoded) this.onmessage?.(decoded.message);
      else if (this.onMalformed) this.onMalformed(line);
      else if (!this.closed) this.output.write(`${JSON.stringify(decoded.error)}\n`);
    }
  }
}
