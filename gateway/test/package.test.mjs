import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { fixtureEntry, tempDir, waitFor, runGateway, freePort, writeConfig } from "./helpers.mjs";

const versions = JSON.parse(readFileSync(new URL("../../resources/versions.json", import.meta.url), "utf8"));

test("the packed tarball installs offline and runs without dependencies", async () => {
  const dir = tempDir();
  const tarball = execFileSync(process.execPath, [new URL("../scripts/pack.mjs", import.meta.url).pathname, dir], {
    encoding: "utf8",
  }).trim();
  assert.equal(tarball, join(dir, `ambrin-gateway-${versions.gateway}.tgz`));

  const install = join(dir, "runtime");
  execFileSync("npm", ["install", "--no-audit", "--no-fund", "--offline", "--prefix", install, tarball], { stdio: "ignore" });
  const pkgDir = join(install, "node_modules", "@ambrin", "gateway");
  const pkg = JSON.parse(readFileSync(join(pkgDir, "package.json"), "utf8"));
  assert.equal(pkg.version, versions.gateway);
  assert.equal(pkg.dependencies, undefined);

  const port = await freePort();
  const gw = runGateway([writeConfig(dir, [fixtureEntry("alpha")]), "--sse", "--port", String(port)], {
    entry: join(pkgDir, "dist", "index.js"),
    cwd: dir,
  });
  try {
    const status = await waitFor(async () => {
      const res = await fetch(`http://127.0.0.1:${port}/servers`).catch(() => undefined);
      const body = res?.ok ? await res.json() : [];
      return body[0]?.status === "running" && body;
    });
    assert.deepEqual(status, [{ id: "alpha", status: "running" }]);
    assert.match(gw.stderr(), new RegExp(`ambrin-gateway ${versions.gateway.replace(/\./g, "\\.")}`));
  } finally {
    gw.proc.kill();
  }
});
