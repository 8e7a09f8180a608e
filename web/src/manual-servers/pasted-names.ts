// The order of names as written in a pasted configuration. A parsed object lists
// integer-like names first, so the first server must be read from the text itself.

const SPACE = " \t\n\r";

function skipSpace(text: string, at: number): number {
  while (at < text.length && SPACE.includes(text[at])) at++;
  return at;
}

// `at` is the opening quote; answers the index after the closing one.
function stringEnd(text: string, at: number): number {
  at++;
  while (at < text.length && text[at] !== '"') at += text[at] === "\\" ? 2 : 1;
  return at + 1;
}

// Answers the index after the value that starts at `at`.
function valueEnd(text: string, at: number): number {
  if (text[at] === '"') return stringEnd(text, at);
  if (text[at] === "{" || text[at] === "[") {
    let depth = 0;
    while (at < text.length) {
      const char = text[at];
      if (char === '"') {
        at = stringEnd(text, at);
        continue;
      }
      if (char === "{" || char === "[") depth++;
      else if (char === "}" || char === "]") depth--;
      at++;
      if (depth === 0) return at;
    }
    return at;
  }
  while (at < text.length && !",]}".includes(text[at]) && !SPACE.includes(text[at])) at++;
  return at;
}

// The members of the object whose opening brace is at `at`: each name with the
// index where its value starts, in the order written.
function members(text: string, at: number): { name: string; value: number }[] {
  const found: { name: string; value: number }[] = [];
  at = skipSpace(text, at + 1);
  while (text[at] === '"') {
    const end = stringEnd(text, at);
    const name = JSON.parse(text.slice(at, end)) as string;
    const value = skipSpace(text, skipSpace(text, end) + 1);
    found.push({ name, value });
    at = skipSpace(text, valueEnd(text, value));
    if (text[at] === ",") at = skipSpace(text, at + 1);
  }
  return found;
}

// The first server name under `mcpServers` in the order of `text`, which is valid
// JSON. Of repeated `mcpServers` members the last counts, as JSON.parse takes it.
export function firstPastedName(text: string): string | undefined {
  const root = skipSpace(text, 0);
  if (text[root] !== "{") return undefined;
  const servers = members(text, root).filter((member) => member.name === "mcpServers").at(-1);
  if (!servers || text[servers.value] !== "{") return undefined;
  return members(text, servers.value)[0]?.name;
}
