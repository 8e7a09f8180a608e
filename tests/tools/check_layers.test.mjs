// The layer check on small trees: it passes a tree that keeps to its map and names the
// file and line of each include that does not.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { checkTree } from '../../tools/check_layers.mjs';

const checker = join(dirname(fileURLToPath(import.meta.url)), '../../tools/check_layers.mjs');

const MAP = `# Map

| folder | job | may use |
|---|---|---|
| \`main.cpp\` | entry | \`app\` |
| \`app/\` | wiring | \`ui/gtk\`, \`ui\`, \`base\` |
| \`ui/\` | neutral ui | \`base\` |
| \`ui/gtk/\` | backend | \`ui\`, \`base\`, \`<gtk>\` |
| \`base/\` | helpers | — |
`;

// A tree that keeps to MAP; each case changes or adds files.
const CLEAN = {
  'README.md': MAP,
  'main.cpp': '#include "app/run.hpp"\nint main() {}\n',
  'app/run.hpp': '#pragma once\n#include "ui/gtk/backend.hpp"\n#include "base/text.hpp"\n',
  'ui/window.hpp': '#pragma once\n#include <string>\n#include "base/text.hpp"\n#include "ui/parts/pane.hpp"\n',
  'ui/parts/pane.hpp': '#pragma once\n#include "ui/window.hpp"\n',
  'ui/gtk/backend.hpp': '#pragma once\n#include <gtk/gtk.h>\n#include "ui/window.hpp"\n',
  'base/text.hpp': '#pragma once\n#include <nlohmann/json.hpp>\n',
};

function tree(files) {
  const root = mkdtempSync(join(tmpdir(), 'layers-'));
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), text);
  }
  return root;
}

const cases = [
  { name: 'a tree that keeps to its map', files: {}, faults: [] },
  {
    name: 'a lower folder including a higher one',
    files: { 'base/text.hpp': '#pragma once\n\n#include "ui/window.hpp"\n' },
    faults: ['base/text.hpp:3: `base` may not use `ui` ("ui/window.hpp")'],
  },
  {
    name: 'the neutral folder including its own backend sub-folder',
    files: { 'ui/parts/pane.hpp': '#pragma once\n#include "ui/gtk/backend.hpp"\n' },
    faults: ['ui/parts/pane.hpp:2: `ui` may not use `ui/gtk` ("ui/gtk/backend.hpp")'],
  },
  {
    name: 'a system library outside the folders that may use it',
    files: { 'app/theme.cpp': '#include "app/run.hpp"\n  #  include <gtk/gtk.h>\n' },
    faults: ['app/theme.cpp:2: `app` may not use <gtk> (<gtk/gtk.h>)'],
  },
  {
    name: 'a folder and an include missing from the map',
    files: { 'extra/x.cpp': '#include "base/text.hpp"\n', 'base/y.cpp': '#include "gone/z.hpp"\n' },
    faults: ['base/y.cpp:1: "gone/z.hpp" is in no folder of the table', 'extra/x.cpp:1: `extra/x.cpp` is in no folder of the table'],
  },
  {
    name: 'a map whose folders use each other',
    files: { 'README.md': MAP.replace('| helpers | — |', '| helpers | `app` |') },
    faults: ['README.md: the table has a cycle: app → ui/gtk → ui → base → app'],
  },
];

for (const { name, files, faults } of cases) {
  test(name, () => {
    const root = tree({ ...CLEAN, ...files });
    try {
      const found = checkTree(root).map((fault) => fault.replace(`${root}/`, '')).sort();
      assert.deepEqual(found, [...faults].sort());
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });
}

test('the command fails with the file and line of a fault, and passes a clean tree', () => {
  const bad = tree({ ...CLEAN, 'base/text.hpp': '#include "app/run.hpp"\n' });
  const good = tree(CLEAN);
  try {
    const failed = spawnSync(process.execPath, [checker, bad], { encoding: 'utf8' });
    assert.equal(failed.status, 1);
    assert.match(failed.stderr, new RegExp(`${bad}/base/text.hpp:1: \`base\` may not use \`app\``));
    const passed = spawnSync(process.execPath, [checker, good], { encoding: 'utf8' });
    assert.equal(passed.status, 0, passed.stderr);
  } finally {
    rmSync(bad, { recursive: true, force: true });
    rmSync(good, { recursive: true, force: true });
  }
});
