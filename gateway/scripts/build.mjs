// Bundles the gateway with its dependencies into the single file dist/index.js.
// The file is rewritten only when its content changes, so that the project's build does not
// pack the tarball again after a test run has bundled the same sources.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { build } from "esbuild";
import { gatewayVersion } from "./version.mjs";

const root = new URL("..", import.meta.url).pathname;
const outfile = `${root}dist/index.js`;

const result = await build({
  absWorkingDir: root,
  entryPoints: ["src/index.ts"],
  outfile,
  bundle: true,
  platform: "node",
  format: "cjs",
  target: "node20",
  banner: { js: "#!/usr/bin/env node" },
  define: { __GATEWAY_VERSION__: JSON.stringify(gatewayVersion()) },
  alias: { "raw-body": "./scripts/raw-body-unused.cjs" },
  // Every start parses the whole file: without the indentation it is a quarter smaller.
  minifyWhitespace: true,
  logLevel: "warning",
  write: false,
});

const text = result.outputFiles[0].text;
let current;
try {
  current = readFileSync(outfile, "utf8");
} catch {
  current = undefined;
}
if (current !== text) {
  mkdirSync(`${root}dist`, { recursive: true });
  writeFileSync(outfile, text);
}
