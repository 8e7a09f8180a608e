// Client transport to a server that the gateway starts as a child process.

import { spawn, type ChildProcess } from "node:child_process";
import { once } from "node:events";
import type { Transport } from "@modelcontextprotocol/sdk/shared/transport.js";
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
}

const GRACE_MS = 2000;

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
    child.on("close", (code, signal) => {
      if (!this.closed) this.onerror?.(new Error(`exited with ${signal ?? `code ${code}`}`));
      this.finish();
    });
    // Only logged, and the log cuts long lines: keep no more of a line than it shows.
    const stderr = new LineSplitter(this.options.onStderrLine, MAX_MESSAGE_BYTES);
    child.stderr!.on("data", (chunk: Buffer) => stderr.push(chunk));
    child.stderr!.on("end", () => stderr.end());
    const lines = new LineTransport(child.stdout!, child.stdin!, this.options.onStdoutNoise);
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
