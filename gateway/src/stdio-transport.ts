// The stdio transport of both sides: one JSON-RPC message per line.
// As a server (clients on our standard input) malformed lines are answered with JSON-RPC errors;
// as a client (a server's output) they are handed to `onMalformed`, since servers sometimes log there.

import type { Readable, Writable } from "node:stream";
import type { Transport } from "@modelcontextprotocol/sdk/shared/transport.js";
import type { JSONRPCMessage } from "@modelcontextprotocol/sdk/types.js";
import { decodeText } from "./jsonrpc.js";
import { LineSplitter } from "./lines.js";

// A message as one line of bytes. Handed over as bytes, since a stream given a text sets aside
// three bytes for each of its characters, which for a long message is far more than it needs.
function lineBytes(message: unknown): Buffer {
  const text = JSON.stringify(message);
  const bytes = Buffer.allocUnsafe(Buffer.byteLength(text) + 1);
  bytes.write(text);
  bytes[bytes.length - 1] = 0x0a;
  return bytes;
}

export class LineTransport implements Transport {
  onclose?: () => void;
  onerror?: (error: Error) => void;
  onmessage?: (message: JSONRPCMessage) => void;
  private readonly lines = new LineSplitter((line) => this.receive(line));
  private closed = false;

  constructor(
    private readonly input: Readable,
    private readonly output: Writable,
    private readonly onMalformed?: (line: string) => void,
  ) {}

  async start(): Promise<void> {
    this.input.on("data", (chunk: Buffer) => this.lines.push(chunk));
    this.input.on("end", () => void this.close());
    this.input.on("error", (e: Error) => this.onerror?.(e));
    this.output.on("error", (e: Error) => this.onerror?.(e));
  }

  async send(message: JSONRPCMessage): Promise<void> {
    if (this.closed) throw new Error("Not connected");
    this.output.write(lineBytes(message));
  }

  async close(): Promise<void> {
    if (this.closed) return;
    this.closed = true;
    this.input.pause();
    this.onclose?.();
  }

  private receive(line: string): void {
    if (line.trim() === "") return;
    const decoded = decodeText(line);
    if ("message" in decoded) this.onmessage?.(decoded.message);
    else if (this.onMalformed) this.onMalformed(line);
    else if (!this.closed) this.output.write(lineBytes(decoded.error));
  }
}
