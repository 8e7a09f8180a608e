#!/usr/bin/env node
// Checks every #include under a source folder against the module map in its README.md:
// a file may include its own folder, the folders its row names, and the system libraries
// named as `<name>` there. Prints one line per fault (file:line) and exits 1 when any.
//
//   node tools/check_layers.mjs [source folder, default src]
import { readFileSync, readdirSync } from 'node:fs';
import { join, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const SOURCE_FILE = /\.(c|h)pp$/;

// The rows of the table whose header is "folder | job | may use".
export function readModuleMap(readme) {
  const lines = readme.split('\n');
  const header = lines.findIndex((line) => /^\|\s*folder\s*\|\s*job\s*\|\s*may use\s*\|/.test(line));
  if (header < 0) throw new Error('no table "| folder | job | may use |"');
  const modules = new Map();
  for (const line of lines.slice(header + 2)) {
    if (!line.startsWith('|')) break;
    const cells = line.split('|').slice(1, -1);
    const names = (cell) => [...cell.matchAll(/`([^`]+)`/g)].map((m) => m[1]);
    const [folder] = names(cells[0]);
    if (!folder) throw new Error(`row without a folder: ${line}`);
    const uses = names(cells[2]);
    modules.set(folder.replace(/\/$/, ''), {
      folders: new Set(uses.filter((name) => !name.startsWith('<'))),
      libraries: new Set(uses.filter((name) => name.startsWith('<')).map((name) => name.slice(1, -1))),
    });
  }
  return modules;
}

// The module a path (relative to the source folder, '/'-separated) belongs to: the row
// naming it or its nearest folder.
export function moduleOf(modules, path) {
  for (let at = path; at; at = at.includes('/') ? at.slice(0, at.lastIndexOf('/')) : '') {
    if (modules.has(at)) return at;
  }
  return undefined;
}

// Faults of the table itself: a used folder without a row, or folders that use each other
// in a circle.
export function checkMap(modules) {
  const faults = [];
  for (const [name, { folders }] of modules) {
    for (const used of folders) {
      if (!modules.has(used)) faults.push(`${name} may use \`${used}\`, which has no row`);
    }
  }
  const state = new Map();
  const visit = (name, trail) => {
    if (state.get(name) === 'done') return;
    if (state.get(name) === 'open') {
      faults.push(`the table has a cycle: ${[...trail.slice(trail.indexOf(name)), name].join(' → ')}`);
      return;
    }
    state.set(name, 'open');
    for (const used of modules.get(name)?.folders ?? []) visit(used, [...trail, name]);
    state.set(name, 'done');
  };
  for (const name of modules.keys()) visit(name, []);
  return faults;
}

function sourceFiles(root, dir = root) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(root, path);
    return SOURCE_FILE.test(entry.name) ? [relative(root, path).split(sep).join('/')] : [];
  });
}

// Every fault of the tree under `root`, as "<root>/<file>:<line>: <what>".
export function checkTree(root) {
  const modules = readModuleMap(readFileSync(join(root, 'README.md'), 'utf8'));
  const faults = checkMap(modules).map((fault) => `${join(root, 'README.md')}: ${fault}`);
  const watched = new Set([...modules.values()].flatMap(({ libraries }) => [...libraries]));
  for (const file of sourceFiles(root)) {
    const from = moduleOf(modules, file);
    const where = (index) => `${join(root, file)}:${index + 1}`;
    if (!from) {
      faults.push(`${where(0)}: \`${file}\` is in no folder of the table`);
      continue;
    }
    const { folders, libraries } = modules.get(from);
    readFileSync(join(root, file), 'utf8').split('\n').forEach((line, index) => {
      const local = line.match(/^\s*#\s*include\s+"([^"]+)"/);
      if (local) {
        const to = moduleOf(modules, local[1]);
        if (!to) {
          faults.push(`${where(index)}: "${local[1]}" is in no folder of the table`);
        } else if (to !== from && !folders.has(to)) {
          faults.push(`${where(index)}: \`${from}\` may not use \`${to}\` ("${local[1]}")`);
        }
        return;
      }
      const system = line.match(/^\s*#\s*include\s+<([^>/.]+)[^>]*>/);
      if (system && watched.has(system[1]) && !libraries.has(system[1])) {
        faults.push(`${where(index)}: \`${from}\` may not use <${system[1]}> (<${line.match(/<([^>]+)>/)[1]}>)`);
      }
    });
  }
  return faults;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const root = process.argv[2] ?? 'src';
  const faults = checkTree(root);
  for (const fault of faults) console.error(fault);
  if (faults.length > 0) {
    console.error(`${faults.length} include(s) break the module map in ${join(root, 'README.md')}`);
    process.exit(1);
  }
  console.log(`every #include under ${root} keeps to the module map`);
}
