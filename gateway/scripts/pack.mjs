// Packs the built gateway as <destination>/ambrin-gateway-<v>.tgz, where <v> is the "gateway"
// version of resources/versions.json. The package carries dist/index.js alone: no dependencies.
// usage: node scripts/pack.mjs <destination folder>
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { gatewayVersion } from "./version.mjs";

const destination = process.argv[2];
if (!destination) {
  console.error("usage: node scripts/pack.mjs <destination folder>");
  process.exit(1);
}
const root = new URL("..", import.meta.url).pathname;
const pkg = JSON.parse(readFileSync(join(root, "package.json"), "utf8"));
const version = gatewayVersion();

const stage = mkdtempSync(join(tmpdir(), "gateway-pack-"));
try {
  const { name, description, license, main, bin, files, engines } = pkg;
  writeFileSync(
    join(stage, "package.json"),
    `${JSON.stringify({ name, version, description, license, main, bin, files, engines }, null, 2)}\n`,
  );
  mkdirSync(join(stage, "dist"));
  copyFileSync(join(root, "dist", "index.js"), join(stage, "dist", "index.js"));
  const out = resolve(destination);
  mkdirSync(out, { recursive: true });
  execFileSync("npm", ["pack", "--silent", "--pack-destination", out], { cwd: stage, stdio: ["ignore", "ignore", "inherit"] });
  console.log(join(out, `ambrin-gateway-${version}.tgz`));
} finally {
  rmSync(stage, { recursive: true, force: true });
}
