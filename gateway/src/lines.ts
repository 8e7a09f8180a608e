// Cuts a byte stream into lines in time linear in its length: only the new bytes are searched for
// the line feed, and each line's text is built up piece by piece as its bytes arrive; the engine
// joins the pieces once, when the line is read. A line longer than the limit is never built: from
// the moment it passes the limit only its first and last bytes are kept, for the report of it.

import { StringDecoder } from "node:string_decoder";

const LF = 0x0a;

// Far above any real message, and far below the longest text the engine can build (2^29 - 24
// characters), whose attempt would throw from inside a stream handler.
export const MAX_LINE_BYTES = 128 * 2 ** 20;

// How much of each end of a line over the limit is kept.
export const EDGE_BYTES = 4096;

export interface LongLine {
  // The line's first bytes (as many as the limit, EDGE_BYTES at most) and its last EDGE_BYTES.
  head: string;
  tail: string;
  // The whole line's length without its line end, and how much of it is past the head.
  bytes: number;
  dropped: number;
}

// The last EDGE_BYTES of `kept` followed by `part`, without holding on to a large `part`.
function lastBytes(kept: Buffer, part: Buffer): Buffer {
  if (part.length >= EDGE_BYTES) return Buffer.from(part.subarray(part.length - EDGE_BYTES));
  const both = Buffer.concat([kept, part]);
  return both.subarray(Math.max(0, both.length - EDGE_BYTES));
}

export class LineSplitter {
  private text = "";
  private readonly decoder = new StringDecoder("utf8");
  private bytes = 0;
  private long: { head: string; tail: Buffer } | undefined;

  // `onLine` gets each line without its line end ("\n" or "\r\n"); `onLong` each line over `limit`.
  constructor(
    private readonly onLine: (line: string) => void,
    private readonly onLong: (line: LongLine) => void,
    private readonly limit = MAX_LINE_BYTES,
  ) {}

  push(chunk: Buffer): void {
    let start = 0;
    for (let end = chunk.indexOf(LF); end >= 0; end = chunk.indexOf(LF, start)) {
      this.add(chunk.subarray(start, end));
      this.emit();
      start = end + 1;
    }
    this.add(chunk.subarray(start));
  }

  // The end of the stream ends a last line that has no line end.
  end(): void {
    if (this.bytes > 0) this.emit();
  }

  private add(part: Buffer): void {
    if (part.length === 0) return;
    this.bytes += part.length;
    if (this.long) {
      this.long.tail = lastBytes(this.long.tail, part);
    } else if (this.bytes <= this.limit) {
      this.text += this.decoder.write(part);
    } else {
      // The text so far gives way to the line's two ends. Characters take at least one byte each,
      // so EDGE_BYTES characters hold at least that many bytes.
      const before = this.text + this.decoder.end();
      const head = Buffer.concat([Buffer.from(before.slice(0, EDGE_BYTES)), part.subarray(0, EDGE_BYTES)]);
      const tail = lastBytes(Buffer.from(before.slice(-EDGE_BYTES)), part);
      this.long = { head: head.subarray(0, Math.min(this.limit, EDGE_BYTES)).toString(), tail };
      this.text = "";
    }
  }

  private emit(): void {
    const { long, bytes } = this;
    let line = this.text + this.decoder.end();
    this.text = "";
    this.bytes = 0;
    this.long = undefined;
    if (long) {
      const dropped = bytes - Math.min(this.limit, EDGE_BYTES);
      this.onLong({ head: long.head, tail: long.tail.toString(), bytes, dropped });
      return;
    }
    if (line.endsWith("\r")) line = line.slice(0, -1);
    this.onLine(line);
  }
}
