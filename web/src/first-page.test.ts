import { resolve } from "node:path";
import { build, type Rolldown } from "vite";
import { beforeAll, describe, expect, it } from "vitest";

type Chunk = Rolldown.OutputChunk;

const webRoot = resolve(import.meta.dirname, "..");

// The modules of a chunk and of every chunk it imports statically: what loads with it.
function closure(chunks: Map<string, Chunk>, start: Chunk): string[] {
  const seen = new Set<string>();
  const modules: string[] = [];
  const visit = (chunk: Chunk) => {
    if (seen.has(chunk.fileName)) return;
    seen.add(chunk.fileName);
    modules.push(...Object.keys(chunk.modules));
    for (const name of chunk.imports) {
      const imported = chunks.get(name);
      if (imported) visit(imported);
    }
  };
  visit(start);
  return modules;
}

let entry: string[];
let firstPage: string[];

// The production build, as the program embeds it, kept in memory.
beforeAll(async () => {
  const output = await build({
    root: webRoot,
    configFile: resolve(webRoot, "vite.config.ts"),
    logLevel: "silent",
    build: { write: false },
  });
  const chunks = new Map<string, Chunk>();
  for (const result of Array.isArray(output) ? output : [output]) {
    if (!("output" in result)) throw new Error("the build did not finish");
    for (const file of result.output) if (file.type === "chunk") chunks.set(file.fileName, file);
  }
  const entryChunk = [...chunks.values()].find((chunk) => chunk.isEntry);
  const serverRoute = [...chunks.values()].find((chunk) => chunk.facadeModuleId?.endsWith("/src/routes/servers/$serverId.lazy.tsx"));
  if (!entryChunk || !serverRoute) throw new Error("no entry or no server page route chunk");
  entry = closure(chunks, entryChunk);
  firstPage = [...entry, ...closure(chunks, serverRoute)];
}, 180_000);

describe("what the first server page loads", () => {
  it("holds the page itself and what it draws", () => {
    for (const module of ["/node_modules/react-dom/", "/src/servers/server-page.tsx", "/src/servers/server-list.tsx", "/node_modules/react-markdown/"]) {
      expect(firstPage.some((id) => id.includes(module)), module).toBe(true);
    }
  });

  it.each([
    ["the schema library", "/node_modules/zod/"],
    ["the settings check", "/src/servers/settings/check-settings.ts"],
    ["the toast library", "/node_modules/sonner/"],
    ["the dialog primitives", "/node_modules/@radix-ui/react-dialog/"],
    ["the alert dialog primitives", "/node_modules/@radix-ui/react-alert-dialog/"],
    ["the menu primitives", "/node_modules/@radix-ui/react-dropdown-menu/"],
    ["the install dialog", "/src/servers/install-dialog.tsx"],
    ["the manual configuration dialog", "/src/manual-servers/manual-config-dialog-body.tsx"],
    ["the manual servers' rows", "/src/manual-servers/manual-server-rows.tsx"],
    ["the narrow window's sidebar sheet", "/src/components/ui/sidebar-sheet.tsx"],
    ["the code editor", "/node_modules/@codemirror/"],
    ["the MCP client", "/node_modules/@modelcontextprotocol/"],
  ])("leaves out %s until it is used", (_, module) => {
    expect(firstPage.filter((id) => id.includes(module))).toEqual([]);
  });

  it("leaves the Markdown renderer out of the entry script: only pages that show Markdown load it", () => {
    expect(entry.filter((id) => /\/node_modules\/(react-markdown|micromark[^/]*|remark-[^/]*)\//.test(id))).toEqual([]);
  });
});
