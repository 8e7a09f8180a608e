import { describe, expect, it } from "vitest";
import { firstPastedName } from "./pasted-names";

describe("firstPastedName", () => {
  it.each<[string, string, string | undefined]>([
    ["an integer-like name after another", '{"mcpServers":{"alpha":{"command":"a"},"42":{"command":"b"}}}', "alpha"],
    ["an integer-like name first", '{"mcpServers":{"7":{},"alpha":{}}}', "7"],
    [
      "members before mcpServers holding braces, quotes and escapes",
      '{ "other" : {"x":"}\\"{[","y":[1,{"z":"]"}]}, "n":-1.5e3, "t":true, "f":null,\n "mcpServers" : {\n "b" : [1,{"c":2}], "a":1 } }',
      "b",
    ],
    ["an escaped name", '{"mcpServers":{"\\u0061\\"b":{},"c":{}}}', 'a"b'],
    ["a name repeated later", '{"mcpServers":{"x":1,"y":2,"x":3}}', "x"],
    ["mcpServers given twice: the last counts", '{"mcpServers":{"first":{}},"mcpServers":{"second":{}}}', "second"],
    ["mcpServers nested deeper only", '{"a":{"mcpServers":{"inner":{}}}}', undefined],
    ["no server", '{"mcpServers":{ }}', undefined],
    ["mcpServers not an object", '{"mcpServers":["a"]}', undefined],
    ["a root that is not an object", '["mcpServers"]', undefined],
  ])("%s", (_case, text, name) => {
    JSON.parse(text); // every case is valid JSON, as the dialog hands it on
    expect(firstPastedName(text)).toBe(name);
  });
});
