// Client transport to a server that the gateway starts as a child process.

import { spawn, type ChildProcess } from "node:child_process";
import { once } from "node:events";
import type { Transport } from "@modelcontextprotocol/sdk/shared/transport.js";
import type { Readable } from "node:stream";
import type { JSONRPCMessage } from "@modelcontextprotocol/sdk/types.js";
import { LineSplitter } from "./lines.js";
import { MAX_MESSAGE_BYTES } from "./log.js";
import { LineTransport } from "./stdio-transport.js";

export interface ChildOptions {
  command: string;
  args: string[];
  env: Record<string, string>;
  // A long line comes cut short: `dropped` counts the bytes left out.
  onStderrLine: (line: string, dropped: number) => void;
  onStdoutNoise: (line: string) => void;
  onStdoutLong: (text: string) => void;
}

const GRACE_MS = 2000;
// How long the output of a server that has exited may stay quiet before it counts as read: a
// process of the server's own may hold the pipe open long after it.
const QUIET_MS = 200;

// Settles once the stream has ended, or once it has given nothing for `quietMs`.
function drained(stream: Readable, quietMs: number): Promise<void> {
  if (stream.readableEnded || stream.destroyed) return Promise.resolve();
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      stream.off("data", quiet).off("end", done).off("close", done);
      resolve();
    };
    const timer = setTimeout(done, quietMs);
    const quiet = () => timer.refresh();
    stream.on("data", quiet).once("end", done).once("close", done);
  });
}

export class ChildTransport implements Transport {
  onclose?: () => void;
  onerror?: (error: Error) => void;
  onmessage?: (message: JSONRPCMessage) => void;
  private child: ChildProcess | undefined;
  private lines: LineTransport | undefined;
  private closed = false;

  constructor(private readonly options: ChildOptions) {}

  async start(): Promise<void> {
    const { command, args, env } = this.options;
    const child = spawn(command, args, { env, stdio: ["pipe", "pipe", "pipe"], windowsHide: true });
    this.child = child;
    await new Promise<void>((resolve, reject) => {
      child.once("spawn", resolve);
      child.once("error", reject);
    });
    child.on("error", (e) => this.onerror?.(e));
    // The connection ends with the process, once what it wrote before is read; its answers, even a
    // last one without a line end, are delivered before its pending requests fail.
    child.on("exit", (code, signal) => {
      void drained(child.stdout!, QUIET_MS).then(() => {
        if (!this.closed) {
          this.lines?.endInput();
          this.onerror?.(new Error(`exited with ${signal ?? `code ${code}`}`));
          this.finish();
        }
        child.stdout!.destroy();
      });
    });
    // Only logged, and the log cuts long lines: keep no more of a line than it shows.
    const stderrLine = (line: string) => this.options.onStderrLine(line, 0);
    const stderr = new LineSplitter(stderrLine, (l) => this.options.onStderrLine(l.head, l.dropped), MAX_MESSAGE_BYTES);
    child.stderr!.on("data", (chunk: Buffer) => stderr.push(chunk));
    child.stderr!.on("end", () => stderr.end());
    const lines = new LineTransport(child.stdout!, child.stdin!, this.options.onStdoutNoise, this.options.onStdoutLong);
    lines.onmessage = (m) => this.onmessage?.(m);
    lines.onerror = (e) => this.onerror?.(e);
    this.lines = lines;
    await lines.start();
  }

  send(message: JSONRPCMessage): Promise<void> {
    if (!this.lines || this.closed) return Promise.reject(new Error("Not connected"));
    return this.lines.send(message);
  }

  // Ends standard input first, as the MCP stdio transport asks, then signals.
  async close(): Promise<void> {
    const child = this.child;
    this.finish();
    if (!child || child.exitCode !== null || child.signalCode !== null) return;
    const exited = once(child, "exit").then(() => true);
    const wait = () => Promise.race([exited, new Promise<boolean>((r) => setTimeout(() => r(false), GRACE_MS).unref())]);
    child.stdin?.end();
    if (await wait()) return;
    child.kill("SIGTERM");
    if (await wait()) return;
    child.kill("SIGKILL");
  }

  private finish(): void {
    if (this.closed) return;
    this.closed = true;
    this.onclose?.();
  }
}
