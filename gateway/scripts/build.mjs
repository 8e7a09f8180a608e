// Bundles the gateway with its dependencies into the single file dist/index.js.
import { readFileSync } from "node:fs";
import { build } from "esbuild";

const root = new URL("..", import.meta.url);
const pkg = JSON.parse(readFileSync(new URL("package.json", root), "utf8"));

await build({
  absWorkingDir: root.pathname,
  entryPoints: ["src/index.ts"],
  outfile: "dist/index.js",
  bundle: true,
  platform: "node",
  format: "cjs",
  target: "node20",
  banner: { js: "#!/usr/bin/env node" },
  define: { __GATEWAY_VERSION__: JSON.stringify(pkg.version) },
  logLevel: "warning",
});
