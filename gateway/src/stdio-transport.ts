// The stdio transport of both sides: one JSON-RPC message per line.
// As a server (clients on our standard input) malformed lines are answered with JSON-RPC errors;
// as a client (a server's output) they are handed to `onMalformed`, since servers sometimes log there.
// A line over the length limit is dropped: a request is answered with an error, and the request
// that an answer was for gets an error in its place.

import type { Readable, Writable } from "node:stream";
import type { Transport } from "@modelcontextprotocol/sdk/shared/transport.js";
import type { JSONRPCMessage } from "@modelcontextprotocol/sdk/types.js";
import { describeCut, decodeText, INTERNAL_ERROR, INVALID_REQUEST } from "./jsonrpc.js";
import { LineSplitter, MAX_LINE_BYTES, type LongLine } from "./lines.js";
import { log } from "./log.js";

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
  private readonly lines = new LineSplitter(
    (line) => this.receive(line),
    (long) => this.receiveLong(long),
  );
  private closed = false;

  constructor(
    private readonly input: Readable,
    private readonly output: Writable,
    private readonly onMalformed?: (line: string) => void,
    private readonly report: (text: string) => void = (text) => log("warn", text),
  ) {}

  async start(): Promise<void> {
    this.input.on("data", (chunk: Buffer) => this.lines.push(chunk));
    this.input.on("end", () => this.endInput());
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

  // Reads a last line that has no line end, then closes.
  endInput(): void {
    if (!this.closed) this.lines.end();
    void this.close();
  }

  private receive(line: string): void {
    if (this.closed || line.trim() === "") return;
    const decoded = decodeText(line);
    if ("message" in decoded) this.onmessage?.(decoded.message);
    else if (this.onMalformed) this.onMalformed(line);
    else if (!this.closed) this.output.write(lineBytes(decoded.error));
  }

  private receiveLong(long: LongLine): void {
    if (this.closed) return;
    const { id, answer } = describeCut(long.head, long.tail);
    const what = `${long.bytes} bytes, over the limit of ${MAX_LINE_BYTES}`;
    this.report(`dropped a message of ${what}${id === undefined ? "" : ` (id ${JSON.stringify(id)})`}`);
    if (id === undefined) return;
    if (this.onMalformed) {
      if (answer) this.onmessage?.({ jsonrpc: "2.0", id, error: { code: INTERNAL_ERROR, message: `Answer too large: ${what}` } });
    } else if (answer === false) {
      this.output.write(lineBytes({ jsonrpc: "2.0", id, error: { code: INVALID_REQUEST, message: "Message too large" } }));
    }
  }
}
