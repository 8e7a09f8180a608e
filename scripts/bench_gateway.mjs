// Time from `reload` to /servers showing a fixture MCP server "running", with the
// gateway already installed (the program's own start installs it). Run under Xvfb
// by scripts/bench.sh; it needs port 1598 to itself.
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { startSession } from "../tests/e2e/session.mjs";

const [buildDir] = process.argv.slice(2);
const fixtureServer = resolve(dirname(fileURLToPath(import.meta.url)), "../gateway/test/fixtures/server.mjs");
const runs = 5;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function fixtureStatus() {
  try {
    const list = await (await fetch("http://localhost:1598/servers")).json();
    return list.find((s) => s.id === "fixture")?.status ?? "absent";
  } catch {
    return "down";
  }
}

async function waitFor(wanted, ms) {
  const started = performance.now();
  while (performance.now() - started < ms) {
    if ((await fixtureStatus()) === wanted) return performance.now() - started;
    await sleep(5);
  }
  throw new Error(`the fixture server was not ${wanted} within ${ms} ms`);
}

const app = await startSession({ binary: join(buildDir, "ambrin") });
try {
  await app.evalAsync(
    `const ipc = window.__AMBRIN_IPC__;
     const rid = await ipc.invoke("plugin:store|load", { path: "mcp.json" });
     await ipc.invoke("plugin:store|set", { rid, key: "fixture", value: arguments[0] });`,
    [{ name: "fixture", enabled: true, configure: { command: "node", args: [fixtureServer, "fixture"] } }],
  );
  const times = [];
  for (let i = 0; i < runs; i++) {
    await app.invoke("stop");
    await waitFor("down", 5000);
    const started = performance.now();
    // `reload` answers only when its gateway ends: not awaited.
    await app.evalAsync(`window.__AMBRIN_IPC__.invoke("reload", {}); return null;`);
    await waitFor("running", 10000);
    times.push(performance.now() - started);
  }
  times.sort((a, b) => a - b);
  const ms = (t) => `${t.toFixed(0)} ms`;
  console.log(
    `  reload to fixture server running (goal <= 1.5 s): median ${ms(times[runs >> 1])}, ` +
      `min ${ms(times[0])}, max ${ms(times[runs - 1])} over ${runs} runs`,
  );
} finally {
  await app.invoke("stop");
  await app.stop();
}
