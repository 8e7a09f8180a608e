// Cuts a byte stream into lines in time linear in its length: only the new bytes are searched for
// the line feed, and each line's text is built up piece by piece as its bytes arrive; the engine
// joins the pieces once, when the line is read.

import { StringDecoder } from "node:string_decoder";

const LF = 0x0a;

// `line` is without its line end ("\n" or "\r\n") and holds at most `keep` bytes of the line;
// `dropped` counts the bytes past those.
export type LineHandler = (line: string, dropped: number) => void;

export class LineSplitter {
  private text = "";
  private readonly decoder = new StringDecoder("utf8");
  private kept = 0;
  private dropped = 0;

  constructor(
    private readonly onLine: LineHandler,
    private readonly keep = Number.POSITIVE_INFINITY,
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
    if (this.kept + this.dropped > 0) this.emit();
  }

  private add(part: Buffer): void {
    const room = this.keep - this.kept;
    const taken = part.length <= room ? part : part.subarray(0, room);
    if (taken.length > 0) this.text += this.decoder.write(taken);
    this.kept += taken.length;
    this.dropped += part.length - taken.length;
  }

  private emit(): void {
    let line = this.text + this.decoder.end();
    const dropped = this.dropped;
    this.text = "";
    this.kept = 0;
    this.dropped = 0;
    if (dropped === 0 && line.endsWith("\r")) line = line.slice(0, -1);
    this.onLine(line, dropped);
  }
}
