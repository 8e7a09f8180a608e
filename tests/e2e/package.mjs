// Helpers of the tests that install the package: unpacking and installing it for a user,
// and the gateway on its fixed port.
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync } from "node:fs";
import { join } from "node:path";

const serversUrl = "http://localhost:1598/servers";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Unpacks the archive into `folder` and answers the package's folder there.
export function unpackPackage(archive, folder) {
  mkdirSync(folder, { recursive: true });
  execFileSync("tar", ["xzf", archive, "-C", folder]);
  return join(folder, readdirSync(folder).find((name) => /^ambrin-\d/.test(name)));
}

// Runs the install script of the unpacked package `unpacked` with HOME `home` and no XDG
// variables, as for a user who never set them.
export function runInstallScript(unpacked, home) {
  const env = { ...process.env, HOME: home };
  for (const name of Object.keys(env)) if (name.startsWith("XDG_")) delete env[name];
  return execFileSync("sh", [join(unpacked, "install.sh")], { env, encoding: "utf8" });
}

// Unpacks the archive into `folder` and installs it for `home`.
export function installPackage(archive, folder, home) {
  return runInstallScript(unpackPackage(archive, folder), home);
}

export async function gatewayStatus() {
  try {
    const response = await fetch(serversUrl);
    return response.ok ? await response.json() : undefined;
  } catch {
    return undefined;
  }
}

export async function waitForGateway(ms) {
  for (const started = Date.now(); Date.now() - started < ms; await sleep(100)) {
    if ((await gatewayStatus()) !== undefined) return;
  }
  throw new Error(`${serversUrl} did not answer within ${ms} ms`);
}

export async function waitForNoGateway(ms) {
  for (const started = Date.now(); Date.now() - started < ms; await sleep(100)) {
    if ((await gatewayStatus()) === undefined) return;
  }
  throw new Error(`${serversUrl} is served by another program`);
}

