// Shared helper of the end-to-end tests: starts WebKitWebDriver, which starts
// the real program (`ambrin --automation`) with its own temporary HOME and
// XDG folders, and drives the main window's page.
//
//   import { startSession } from "./session.mjs";
//   const app = await startSession();          // one per test file
//   await app.invoke("read_servers");          // { ok, value } or { ok, error }
//   await app.evalAsync("return await fetch('/').then(r => r.status)");
//   await app.stop();
//
// The executable comes from AMBRIN_BIN (set by CTest), else build/ambrin.
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
export const binary = resolve(process.env.AMBRIN_BIN || join(here, "../../build/ambrin"));

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await response.json();
  if (!response.ok) {
    throw new Error(`${method} ${path}: ${response.status} ${JSON.stringify(json.value ?? json)}`);
  }
  return json.value;
}

// `binary` and `args` start another program (the bench's bare web view); `capabilities` are
// added to the session's; with `waitReady` false the session is answered before the page loads.
export async function startSession({
  env = {},
  binary: program = binary,
  args = ["--automation"],
  bridge = true,
  capabilities = {},
  waitReady = true,
} = {}) {
  const root = mkdtempSync(join(tmpdir(), "ambrin-e2e-"));
  const folders = {
    HOME: join(root, "home"),
    XDG_DATA_HOME: join(root, "data"),
    XDG_CONFIG_HOME: join(root, "config"),
    XDG_CACHE_HOME: join(root, "cache"),
    XDG_RUNTIME_DIR: join(root, "runtime"),
  };
  for (const dir of Object.values(folders)) mkdirSync(dir, { recursive: true, mode: 0o700 });

  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: { ...process.env, ...folders, ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let driverLog = "";
  driver.stdout.on("data", (d) => (driverLog += d));
  driver.stderr.on("data", (d) => (driverLog += d));

  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; ; i++) {
    try {
      const status = await fetch(`${base}/status`);
      if (status.ok) break;
    } catch {
      // not listening yet
    }
    if (i > 100 || driver.exitCode !== null) {
      driver.kill();
      throw new Error(`WebKitWebDriver did not start:\n${driverLog}`);
    }
    await sleep(50);
  }

  let sessionId;
  try {
    const created = await request(base, "POST", "/session", {
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": { binary: program, args },
          ...capabilities,
        },
      },
    });
    sessionId = created.sessionId;
  } catch (error) {
    driver.kill();
    rmSync(root, { recursive: true, force: true });
    throw new Error(`${error.message}\n${driverLog}`);
  }
  const session = `/session/${sessionId}`;

  const app = {
    folders,
    driverPid: driver.pid,
    driverLog: () => driverLog,
    get: (path) => request(base, "GET", session + path),
    post: (path, body = {}) => request(base, "POST", session + path, body),
    delete: (path) => request(base, "DELETE", session + path),

    // Runs `body` as an async function in the page; `args` become `arguments`.
    async evalAsync(body, args = []) {
      const script = `const done = arguments[arguments.length - 1];
        const args = Array.prototype.slice.call(arguments, 0, -1);
        (async function () { ${body} }).apply(null, args).then(
          (value) => done({ ok: true, value }),
          (error) => done({ ok: false, error: error instanceof Error ? String(error) : error }));`;
      const outcome = await app.post("/execute/async", { script, args });
      if (!outcome.ok && typeof outcome.error === "string" && outcome.error.startsWith("Error")) {
        throw new Error(outcome.error);
      }
      return outcome;
    },

    // Invokes a command of the program: { ok: true, value } or { ok: false, error }.
    invoke(cmd, args) {
      return app.post("/execute/async", {
        script: `const done = arguments[2];
          window.__AMBRIN_IPC__.invoke(arguments[0], arguments[1]).then(
            (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
        args: [cmd, args ?? {}],
      });
    },

    // Waits until the page has loaded and the bridge is present.
    async ready() {
      for (let i = 0; i < 200; i++) {
        const ok = await app.post("/execute/sync", {
          script: "return document.readyState === 'complete' && (!arguments[0] || !!window.__AMBRIN_IPC__)",
          args: [bridge],
        });
        if (ok) return;
        await sleep(25);
      }
      throw new Error("the page did not load");
    },

    async stop() {
      try {
        await request(base, "DELETE", session);
      } catch {
        // the program may already be gone
      }
      driver.kill();
      await new Promise((r) => (driver.exitCode !== null ? r() : driver.once("exit", r)));
      // The program's web processes may still be writing their caches for a moment.
      for (let i = 0; ; i++) {
        try {
          rmSync(root, { recursive: true, force: true });
          break;
        } catch (error) {
          if (i === 100) {
            console.warn(`could not remove ${root}: ${error.message}`);
            break;
          }
          await sleep(100);
        }
      }
    },
  };
  if (waitReady) await app.ready();
  return app;
}

// Processes of a session's gateway: the program's mark in their environment, and this HOME.
export function markedProcesses(home) {
  const found = [];
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    let env;
    try {
      env = readFileSync(`/proc/${pid}/environ`, "latin1").split("\0");
    } catch {
      continue;
    }
    if (env.includes("MANAGED_BY=Ambrin") && env.includes(`HOME=${home}`)) found.push(Number(pid));
  }
  return found;
}
