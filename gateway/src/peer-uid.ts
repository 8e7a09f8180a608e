// The account of the process at the other end of a loopback TCP connection, from the kernel's socket
// tables /proc/net/tcp and /proc/net/tcp6. A row there gives a socket's own address and port, its
// peer's, its state, the uid that owns it and its inode. Addresses are printed as 32-bit words in
// the machine's byte order (127.0.0.1 reads 0100007F on little-endian machines), ports in hex.

import { open } from "node:fs/promises";
import { isIPv4, isIPv6 } from "node:net";
import { endianness } from "node:os";

export interface Endpoint {
  address: string;
  port: number;
}

export type Table = "tcp" | "tcp6";

function ipv4Bytes(address: string): number[] | undefined {
  return isIPv4(address) ? address.split(".").map(Number) : undefined;
}

// The 16 bytes of an IPv6 address; an IPv4 address gives its IPv4-mapped form (::ffff:a.b.c.d),
// which is how a dual-stack socket shows it.
function ipv6Bytes(address: string): number[] | undefined {
  const v4 = ipv4Bytes(address);
  if (v4) return [...Array<number>(10).fill(0), 0xff, 0xff, ...v4];
  if (!isIPv6(address)) return undefined;
  let text = address;
  const tail = ipv4Bytes(text.slice(text.lastIndexOf(":") + 1));
  if (tail) {
    const word = (hi: number, lo: number) => ((hi << 8) | lo).toString(16);
    text = `${text.slice(0, text.lastIndexOf(":") + 1)}${word(tail[0]!, tail[1]!)}:${word(tail[2]!, tail[3]!)}`;
  }
  const groups = (part: string) => (part === "" ? [] : part.split(":"));
  const [head, rest] = text.split("::");
  let words = groups(head!);
  if (rest !== undefined) {
    const after = groups(rest);
    words = [...words, ...Array<string>(8 - words.length - after.length).fill("0"), ...after];
  }
  return words.flatMap((w) => {
    const n = parseInt(w, 16);
    return [n >> 8, n & 0xff];
  });
}

// The endpoint as the table prints it ("0100007F:1F90"), or undefined when the table cannot hold it
// (an IPv6 address in the IPv4 table).
export function procEndpoint(endpoint: Endpoint, table: Table, littleEndian: boolean): string | undefined {
  const v6 = ipv6Bytes(endpoint.address);
  if (!v6) return undefined;
  const mapped = v6.slice(0, 12).every((b, i) => b === (i < 10 ? 0 : 0xff));
  const bytes = table === "tcp6" ? v6 : mapped ? v6.slice(12) : undefined;
  if (!bytes) return undefined;
  let hex = "";
  for (let i = 0; i < bytes.length; i += 4) {
    const word = bytes.slice(i, i + 4);
    if (littleEndian) word.reverse();
    hex += word.map((b) => b.toString(16).padStart(2, "0")).join("");
  }
  return `${hex}:${endpoint.port.toString(16).padStart(4, "0")}`.toUpperCase();
}

// The uid of the socket whose own end is `self` and whose peer is `peer`, both as the table prints
// them. A row without an inode belongs to no process any more (closed, waiting out its last
// packets) and names no account.
export function ownerUid(table: string, self: string, peer: string): number | undefined {
  const key = ` ${self} ${peer} `;
  for (let at = table.indexOf(key); at !== -1; at = table.indexOf(key, at + 1)) {
    const start = table.lastIndexOf("\n", at) + 1;
    const end = table.indexOf("\n", at);
    const fields = table
      .slice(start, end === -1 ? undefined : end)
      .trim()
      .split(/\s+/);
    const uid = fields[7];
    const inode = fields[9];
    if (fields[1] !== self || fields[2] !== peer || uid === undefined || inode === undefined) continue;
    if (!/^\d+$/.test(uid) || !/^\d+$/.test(inode) || /^0+$/.test(inode)) continue;
    return Number(uid);
  }
  return undefined;
}

export type Search = (table: Table, find: (text: string) => number | undefined) => Promise<number | undefined>;

// Reads the table, handing `onText` each stretch of whole lines as it comes, until `onText` answers
// true or the table ends: the kernel hands the table out a read at a time and walks its socket
// lists for each, so a row near the top is found without reading the rest. A table that cannot be
// read reads as empty.
export const READ_BYTES = 64 * 1024;

export async function readTable(path: string, onText: (text: string) => boolean): Promise<void> {
  let file;
  try {
    file = await open(path, "r");
    const buffer = Buffer.alloc(READ_BYTES);
    let cut = "";
    for (;;) {
      const { bytesRead } = await file.read(buffer, 0, buffer.length, null);
      const text = cut + buffer.toString("latin1", 0, bytesRead);
      const end = bytesRead === 0 ? text.length : text.lastIndexOf("\n") + 1;
      if (onText(text.slice(0, end)) || bytesRead === 0) return;
      cut = text.slice(end);
    }
  } catch {
    return;
  } finally {
    await file?.close();
  }
}

interface Waiter {
  find: (text: string) => number | undefined;
  resolve: (uid: number | undefined) => void;
}

// Lookups in one table share its reads, since each read walks every socket of the machine, which
// any account can make many of. A read under way serves every lookup waiting: those that came
// before it began get their answer by its end; those that came while it ran are looked for in the
// rest of it and, if not found there, in the next read, which starts from the top. However many
// connections come at once, one read runs at a time, and it stops as soon as no lookup that it
// must answer is left.
export class SharedTable {
  // Lookups gather until the event loop's turn ends, so that the connections accepted together
  // wait for one read; once the read has begun, a socket made since may be in the part passed.
  private state: "idle" | "gathering" | "reading" = "idle";
  private whole = new Set<Waiter>();
  private late = new Set<Waiter>();

  constructor(private readonly read: (onText: (text: string) => boolean) => Promise<void>) {}

  search(find: (text: string) => number | undefined): Promise<number | undefined> {
    return new Promise((resolve) => {
      (this.state === "reading" ? this.late : this.whole).add({ find, resolve });
      if (this.state !== "idle") return;
      this.state = "gathering";
      setImmediate(() => void this.run());
    });
  }

  private async run(): Promise<void> {
    this.state = "reading";
    while (this.whole.size > 0) {
      await this.read((text) => {
        for (const waiting of [this.whole, this.late]) {
          for (const w of waiting) {
            const uid = w.find(text);
            if (uid === undefined) continue;
            waiting.delete(w);
            w.resolve(uid);
          }
        }
        return this.whole.size === 0;
      });
      for (const w of this.whole) w.resolve(undefined);
      this.whole = this.late;
      this.late = new Set();
    }
    this.state = "idle";
  }
}

const procTables: Record<Table, SharedTable> = {
  tcp: new SharedTable((onText) => readTable("/proc/net/tcp", onText)),
  tcp6: new SharedTable((onText) => readTable("/proc/net/tcp6", onText)),
};

export const searchProcTable: Search = (table, find) => procTables[table].search(find);

// The uid of the process that holds the far end of the connection from `peer` to `local` (as this
// side sees them), or undefined when no table shows it.
export async function peerUid(
  peer: Endpoint,
  local: Endpoint,
  search: Search = searchProcTable,
  littleEndian = endianness() === "LE",
): Promise<number | undefined> {
  for (const table of ["tcp", "tcp6"] as const) {
    const self = procEndpoint(peer, table, littleEndian);
    const other = procEndpoint(local, table, littleEndian);
    if (self === undefined || other === undefined) continue;
    const uid = await search(table, (text) => ownerUid(text, self, other));
    if (uid !== undefined) return uid;
  }
  return undefined;
}
