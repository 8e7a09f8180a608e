// Server side of the stdio transport: one JSON-RPC message per line on standard input and output.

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
  ) {}

  async start(): Promise<void> {
    this.input.setEncoding("utf8");
    this.input.on("data", (chunk: string) => this.receive(chunk));
    this.input.on("end", () => void this.close());
    this.input.on("error", (e: Error) => this.onerror?.(e));
  }

  async send(message: JSONRPCMessage): Promise<void> {
    this.write(message);
  }

  async close(): Promise<void> {
    if (this.closed) return;
    this.closed = true;
    this.input.pause();
    this.onclose?.();
  }

  private write(value: unknown): void {
    if (!this.closed) this.output.write(`${JSON.stringify(value)}\n`);
  }

  private receive(chunk: string): void {
    this.buffer += chunk;
    let end: number;
    while ((end = this.buffer.indexOf("\n")) >= 0) {
      const line = this.buffer.slice(0, end).replace(/\r$/, "");
      this.buffer = this.buffer.slice(end + 1);
      if (line.trim() === "") continue;
      const decoded = decodeText(line);
      if ("error" in decoded) this.write(decoded.error);
      else this.onmessage?.(decoded.message);
    }
  }
}
