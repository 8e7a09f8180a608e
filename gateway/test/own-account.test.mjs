import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { connect as tcpConnect, createServer } from "node:net";
import { join } from "node:path";
import { before, describe, test } from "node:test";
import {
  hasIpv6Loopback,
  importSource,
  nobodyAccount,
  otherAccountUnavailable,
  runAsNobody,
  startSseGateway,
  tempDir,
  waitFor,
} from "./helpers.mjs";

// Rows of a real /proc/net/tcp and tcp6 of a little-endian machine: a server on 127.0.0.1 and ::1
// port 0x802F, a client of the same account (root) on port 0xE106, one of the account 65534 on
// 0xE11E, a dual-stack client on 0xE10E, a closed one waiting out its last packets (no inode), and
// an IPv6 client on 0xDCD0.
const TCP = `  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode
   1: 0100007F:802F 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 24126 1 00000000ff4db188 100 0 0 10 0
   2: 0100007F:802F 0100007F:E106 01 00000000:00000000 00:00000000 00000000     0        0 24129 1 00000000094f6ed3 20 0 0 10 -1
   4: 0100007F:802F 0100007F:E11E 01 00000000:00000000 00:00000000 00000000     0        0 24135 1 00000000d0afecd6 20 0 0 10 -1
   5: 0100007F:E106 0100007F:802F 01 00000000:00000000 00:00000000 00000000  1000        0 24128 2 000000005f674c83 20 0 0 10 -1
   6: 0100007F:E11E 0100007F:802F 01 00000000:00000000 00:00000000 00000000 65534        0 32217 2 000000003fcfed24 20 0 0 10 -1
   7: 0100007F:802F 0100007F:E10E 01 00000000:00000000 00:00000000 00000000     0        0 24133 1 000000009f5ecd0d 20 0 0 10 -1
   8: 0100007F:E2A0 0100007F:802F 06 00000000:00000000 03:00000F1E 00000000     0        0 0 3 00000000e227478f
`;
const TCP6 = `  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode
   0: 00000000000000000000000001000000:802F 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 24127 1 00000000561c0ced 100 0 0 10 0
   1: 00000000000000000000000001000000:DCD0 00000000000000000000000001000000:802F 01 00000000:00000000 00:00000000 00000000  1001        0 24130 2 00000000ce434b7c 20 0 0 10 -1
   2: 00000000000000000000000001000000:802F 00000000000000000000000001000000:DCD0 01 00000000:00000000 00:00000000 00000000     0        0 24131 1 000000002544d412 20 0 0 10 -1
   3: 0000000000000000FFFF00000100007F:E10E 0000000000000000FFFF00000100007F:802F 01 00000000:00000000 00:00000000 00000000  1002        0 24132 2 000000004304b822 20 0 0 10 -1
`;
const SERVER_PORT = 0x802f;

describe("peer account from the socket tables", () => {
  let peer;
  before(async () => {
    peer = await importSource("peer-uid");
  });

  test("writes endpoints as the tables print them, in either byte order", () => {
    const cases = [
      { address: "127.0.0.1", port: 1598, table: "tcp", le: true, want: "0100007F:063E" },
      { address: "127.0.0.1", port: 1598, table: "tcp", le: false, want: "7F000001:063E" },
      { address: "10.1.2.3", port: 65535, table: "tcp", le: true, want: "0302010A:FFFF" },
      { address: "127.0.0.1", port: 80, table: "tcp6", le: true, want: "0000000000000000FFFF00000100007F:0050" },
      { address: "127.0.0.1", port: 80, table: "tcp6", le: false, want: "00000000000000000000FFFF7F000001:0050" },
      { address: "::ffff:127.0.0.1", port: 80, table: "tcp", le: true, want: "0100007F:0050" },
      { address: "::ffff:7f00:1", port: 80, table: "tcp", le: true, want: "0100007F:0050" },
      { address: "::1", port: 0xdcd0, table: "tcp6", le: true, want: "00000000000000000000000001000000:DCD0" },
      { address: "::1", port: 0xdcd0, table: "tcp6", le: false, want: "00000000000000000000000000000001:DCD0" },
      { address: "fe80::1:2", port: 1, table: "tcp6", le: true, want: "000080FE000000000000000002000100:0001" },
      { address: "2001:db8::", port: 1, table: "tcp6", le: false, want: "20010DB8000000000000000000000000:0001" },
      { address: "::1", port: 80, table: "tcp", le: true, want: undefined },
      { address: "localhost", port: 80, table: "tcp6", le: true, want: undefined },
      { address: "", port: 80, table: "tcp", le: true, want: undefined },
    ];
    for (const c of cases) {
      assert.equal(peer.procEndpoint({ address: c.address, port: c.port }, c.table, c.le), c.want, JSON.stringify(c));
    }
  });

  test("finds the uid of the socket at the far end, and none for a socket without process", () => {
    const cases = [
      { table: TCP, self: "0100007F:E106", peer: "0100007F:802F", uid: 1000 },
      { table: TCP, self: "0100007F:E11E", peer: "0100007F:802F", uid: 65534 },
      // The server's own end of the same connection is not the client's.
      { table: TCP, self: "0100007F:802F", peer: "0100007F:E106", uid: 0 },
      { table: TCP, self: "0100007F:802F", peer: "0100007F:E107", uid: undefined },
      { table: TCP, self: "0100007F:E2A0", peer: "0100007F:802F", uid: undefined },
      { table: TCP, self: "0100007F:E10E", peer: "0100007F:802F", uid: undefined },
      { table: TCP6, self: "0000000000000000FFFF00000100007F:E10E", peer: "0000000000000000FFFF00000100007F:802F", uid: 1002 },
      { table: TCP6, self: "00000000000000000000000001000000:DCD0", peer: "00000000000000000000000001000000:802F", uid: 1001 },
      { table: "", self: "0100007F:E106", peer: "0100007F:802F", uid: undefined },
      // A row cut short before its inode.
      { table: "   5: 0100007F:E106 0100007F:802F 01 00000000:00000000 00:00000000 00000000  1000", self: "0100007F:E106", peer: "0100007F:802F", uid: undefined },
    ];
    for (const c of cases) assert.equal(peer.ownerUid(c.table, c.self, c.peer), c.uid, `${c.self} ${c.peer}`);
  });

  test("looks in the IPv4 table first, then in the IPv6 table, where dual-stack clients are", async () => {
    const server4 = { address: "127.0.0.1", port: SERVER_PORT };
    const server6 = { address: "::1", port: SERVER_PORT };
    const cases = [
      { peer: { address: "127.0.0.1", port: 0xe11e }, local: server4, tables: { tcp: TCP, tcp6: TCP6 }, uid: 65534, read: ["tcp"] },
      { peer: { address: "127.0.0.1", port: 0xe10e }, local: server4, tables: { tcp: TCP, tcp6: TCP6 }, uid: 1002, read: ["tcp", "tcp6"] },
      { peer: { address: "::1", port: 0xdcd0 }, local: server6, tables: { tcp: TCP, tcp6: TCP6 }, uid: 1001, read: ["tcp6"] },
      { peer: { address: "127.0.0.1", port: 0xe11e }, local: server4, tables: {}, uid: undefined, read: ["tcp", "tcp6"] },
      { peer: { address: "127.0.0.1", port: 0xe11e }, local: server6, tables: { tcp: TCP, tcp6: TCP6 }, uid: undefined, read: ["tcp6"] },
    ];
    for (const c of cases) {
      const read = [];
      const search = async (table, find) => {
        read.push(table);
        return c.tables[table] === undefined ? undefined : find(c.tables[table]);
      };
      const uid = await peer.peerUid(c.peer, c.local, search, true);
      assert.equal(uid, c.uid, JSON.stringify(c.peer));
      assert.deepEqual(read, c.read, JSON.stringify(c.peer));
    }
  });

  test("reads a table in whole lines until the row is found", async () => {
    const seen = [];
    assert.equal(await peer.searchProcTable("tcp", (text) => void seen.push(text)), undefined);
    assert.match(seen[0], /^\s*sl\s+local_address/);
    for (const text of seen) {
      if (text !== "") assert.match(text, /\n$/);
      for (const line of text.split("\n").slice(0, -1)) assert.match(line, /^\s*(sl\s|\d+: [0-9A-F]{8}:[0-9A-F]{4} )/);
    }
    let calls = 0;
    assert.equal(await peer.searchProcTable("tcp", () => (++calls, 7)), 7);
    assert.equal(calls, 1);
  });

  test("finds a row that one read of the table cuts in two", async () => {
    // A table longer than one read, with the wanted row across the end of the first read at
    // every few characters.
    const [header, , , , other, wanted] = TCP.split("\n");
    const filler = (i) => other.replace("E106", (0x1000 + i).toString(16).toUpperCase());
    const path = join(tempDir(), "tcp");
    for (let shift = 0; shift < wanted.length; shift += 7) {
      const lines = [header + " ".repeat(shift)];
      while (lines.join("\n").length + 1 + wanted.length <= peer.READ_BYTES) lines.push(filler(lines.length));
      lines.push(wanted, ...Array.from({ length: 40 }, (_, i) => filler(5000 + i)), "");
      writeFileSync(path, lines.join("\n"));
      const table = new peer.SharedTable((onText) => peer.readTable(path, onText));
      assert.equal(await table.search((text) => peer.ownerUid(text, "0100007F:E11E", "0100007F:802F")), 65534, `shift ${shift}`);
    }
  });

  test("lookups share the reads of a table: one read at a time, each lookup answered by a whole read", async () => {
    // A table of three stretches, each handed out when the test lets it.
    const stretches = ["A=1\n", "B=2\n", "C=3\n"];
    const gates = [];
    let reads = 0;
    let handed = 0;
    let stopped = 0;
    const table = new peer.SharedTable(async (onText) => {
      reads++;
      for (const text of stretches) {
        await new Promise((resolve) => gates.push(resolve));
        const done = onText(text);
        handed++;
        if (done) return void stopped++;
      }
    });
    // Lets the read hand out its next stretch, and waits until it has.
    const next = async () => {
      const count = handed;
      await waitFor(() => gates.length > 0);
      gates.shift()();
      await waitFor(() => handed > count);
    };
    const answers = {};
    const look = (key) =>
      table.search((text) => (text.startsWith(`${key}=`) ? Number(text.slice(2)) : undefined)).then((uid) => (answers[key] = uid));
    const early = [look("B"), look("X")];
    await next();
    // These come after the read has passed A: C is found in the rest of it, A by the next read.
    const late = [look("A"), look("C")];
    await next();
    await next();
    await Promise.all([...early, late[1]]);
    assert.deepEqual(answers, { B: 2, X: undefined, C: 3 });
    await next();
    await late[0];
    assert.deepEqual(answers, { B: 2, X: undefined, C: 3, A: 1 });
    // The second read stopped at A, with nothing left to look for.
    assert.equal(reads, 2);
    assert.equal(stopped, 1);
    assert.equal(gates.length, 0);
  });

  test("tells this machine's live connections apart by account", async (t) => {
    const server = createServer(() => {});
    await new Promise((r) => server.listen(0, "127.0.0.1", r));
    const accepted = [];
    server.on("connection", (s) => accepted.push(s));
    const uidOfAccepted = async (count) => {
      await waitFor(() => accepted.length >= count);
      const s = accepted[count - 1];
      return await peer.peerUid({ address: s.remoteAddress, port: s.remotePort }, { address: s.localAddress, port: s.localPort });
    };
    const { port } = server.address();
    const clients = [];
    try {
      const client = tcpConnect(port, "127.0.0.1");
      clients.push(client);
      await new Promise((r) => client.once("connect", r));
      assert.equal(await uidOfAccepted(1), process.getuid());
      if (await hasIpv6Loopback) {
        // A dual-stack socket reaching the IPv4 server shows up in the IPv6 table.
        const mapped = tcpConnect({ port, host: "::ffff:127.0.0.1" });
        clients.push(mapped);
        await new Promise((r) => mapped.once("connect", r));
        assert.equal(await uidOfAccepted(2), process.getuid());
      }
      const unavailable = await otherAccountUnavailable();
      if (unavailable) return t.skip(unavailable);
      const before = accepted.length;
      const nobody = runAsNobody(
        `import { connect } from "node:net";
         const c = connect(${port}, "127.0.0.1", () => console.log("connected"));
         c.on("close", () => process.exit(0));`,
      );
      assert.equal(await uidOfAccepted(before + 1), nobodyAccount().uid);
      accepted[before].destroy();
      assert.equal(await nobody, "connected\n");
    } finally {
      for (const c of clients) c.destroy();
      for (const s of accepted) s.destroy();
      server.close();
    }
  });
});

describe("own account only", () => {
  let own;
  before(async () => {
    own = await importSource("own-account");
  });

  test("logs the first refusal at once, then one count per interval", () => {
    let now = 0;
    const lines = [];
    const pending = [];
    const log = new own.RefusalLog((l) => lines.push(l), 1000, () => now, (run, ms) => pending.push({ run, at: now + ms }));
    const fire = () => {
      const { run, at } = pending.shift();
      now = at;
      run();
    };
    log.refused("a");
    assert.deepEqual(lines, ["refused a"]);
    now = 10;
    log.refused("b");
    now = 500;
    log.refused("c");
    assert.deepEqual(lines, ["refused a"]);
    assert.deepEqual(pending.map((p) => p.at), [1000]);
    fire();
    assert.equal(lines[1], "refused 2 more connection(s) of other or unknown accounts");
    // Still knocking just after the count: held for the next interval.
    now = 1200;
    log.refused("d");
    assert.equal(lines.length, 2);
    fire();
    assert.equal(now, 2000);
    assert.equal(lines[2], "refused 1 more connection(s) of other or unknown accounts");
    // After a quiet interval the next refusal is logged at once again.
    now = 3500;
    log.refused("e");
    assert.equal(lines[3], "refused e");
    assert.equal(pending.length, 0);
  });

  test("passes on connections of the own account, and closes other or unknown ones unread", async () => {
    const OWN = 4242;
    const cases = [
      { uid: OWN, served: true },
      { uid: OWN + 1, served: false },
      { uid: 0, served: false },
      { uid: undefined, served: false },
      { uid: new Error("table unreadable"), served: false },
    ];
    for (const c of cases) {
      const lines = [];
      const looked = [];
      const received = [];
      const gate = own.ownAccountGate(
        OWN,
        async (peer, local) => {
          looked.push({ peer, local });
          if (c.uid instanceof Error) throw c.uid;
          return c.uid;
        },
        new own.RefusalLog((l) => lines.push(l)),
        (socket) => socket.once("data", (d) => socket.end(`got ${d}`)),
      );
      const server = createServer({ pauseOnConnect: true }, (socket) => {
        socket.on("data", (d) => received.push(String(d)));
        gate(socket);
      });
      await new Promise((r) => server.listen(0, "127.0.0.1", r));
      const { port } = server.address();
      const client = tcpConnect(port, "127.0.0.1");
      let answer = "";
      let clientPort;
      client.setEncoding("utf8").on("data", (d) => (answer += d));
      client.on("error", () => {});
      client.on("connect", () => {
        clientPort = client.localPort;
        client.write("hello");
      });
      await new Promise((r) => client.on("close", r));
      server.close();
      const what = String(c.uid);
      assert.equal(answer, c.served ? "got hello" : "", what);
      assert.deepEqual(received, c.served ? ["hello"] : [], what);
      assert.deepEqual(looked, [{ peer: { address: "127.0.0.1", port: clientPort }, local: { address: "127.0.0.1", port } }]);
      const who = `127.0.0.1:${clientPort} (account ${typeof c.uid === "number" ? c.uid : "unknown"})`;
      assert.deepEqual(lines, c.served ? [] : [`refused a connection from ${who}`], what);
    }
  });
});

test("a flood of connections shares the reads of the socket table", { timeout: 60_000 }, async () => {
  // Other connections on the machine fill the table.
  const idle = createServer(() => {});
  await new Promise((r) => idle.listen(0, "127.0.0.1", r));
  const others = [];
  const gw = await startSseGateway([]);
  try {
    for (let i = 0; i < 1000; i++) others.push(tcpConnect(idle.address().port, "127.0.0.1"));
    await Promise.all(others.map((c) => new Promise((r) => c.once("connect", r))));
    const tableBytes = readFileSync("/proc/net/tcp").length;
    const readSoFar = () => Number(/rchar: (\d+)/.exec(readFileSync(`/proc/${gw.proc.pid}/io`, "utf8"))[1]);
    const before = readSoFar();
    const ask = () =>
      new Promise((resolve, reject) => {
        const req = request({ host: "127.0.0.1", port: gw.port, path: "/servers", agent: false }, (res) => {
          res.resume().on("end", () => resolve(res.statusCode));
        });
        req.on("error", reject).end();
      });
    const statuses = await Promise.all(Array.from({ length: 100 }, ask));
    assert.deepEqual(new Set(statuses), new Set([200]));
    // Each lookup alone would read half the table on average: fifty tables for the hundred.
    const read = readSoFar() - before;
    assert.ok(read < 10 * tableBytes, `the gateway read ${read} bytes for 100 connections, the table has ${tableBytes}`);
  } finally {
    for (const c of others) c.destroy();
    idle.close();
    await gw.stop();
  }
});
