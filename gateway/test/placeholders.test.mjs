import assert from "node:assert/strict";
import { before, describe, test } from "node:test";
import { importSource } from "./helpers.mjs";

describe("placeholders in braces", () => {
  let fillPlaceholders;
  let parseConfig;
  before(async () => {
    ({ fillPlaceholders } = await importSource("placeholders"));
    ({ parseConfig } = await importSource("config"));
  });

  test("are filled from the entry's variables, then the gateway's, in one pass", () => {
    const entry = { TOKEN: "entry-token", EMPTY: "", NESTED: "{TOKEN}" };
    const own = { TOKEN: "own-token", TIME_ZONE: "Europe/Vienna", _X1: "x", UNSET: undefined };
    const cases = [
      ["{TIME_ZONE}", "Europe/Vienna"],
      ["--tz={TIME_ZONE}!", "--tz=Europe/Vienna!"],
      ["{TOKEN}", "entry-token"],
      ["{EMPTY}", ""],
      ["{TOKEN}{TIME_ZONE} {TOKEN}", "entry-tokenEurope/Vienna entry-token"],
      ["{_X1}", "x"],
      // Not scanned again once filled in.
      ["{NESTED}", "{TOKEN}"],
      // Naming no variable, or not a name: left as written.
      ["{MISSING}", "{MISSING}"],
      ["{UNSET}", "{UNSET}"],
      ["{constructor}{__proto__}{hasOwnProperty}", "{constructor}{__proto__}{hasOwnProperty}"],
      ["{1ABC}", "{1ABC}"],
      ["{TIME-ZONE}", "{TIME-ZONE}"],
      ["{ TOKEN }", "{ TOKEN }"],
      ["{}", "{}"],
      ["$TOKEN ${TOKEN}", "$TOKEN $entry-token"],
      ["{{TOKEN}}", "{entry-token}"],
      ['{"Notion-Version": "2022-06-28", "Authorization": "Bearer {TOKEN}"}', '{"Notion-Version": "2022-06-28", "Authorization": "Bearer entry-token"}'],
      ["", ""],
    ];
    for (const [text, expected] of cases) assert.equal(fillPlaceholders(text, [entry, own]), expected, text);
  });

  test("are filled in the arguments and environment of command entries, the address and headers of URL entries", () => {
    const own = { TIME_ZONE: "Asia/Tokyo", HOST: "127.0.0.1:9", KEY: "own-key", SHARED: "own" };
    const config = {
      servers: [
        {
          id: "time",
          command: "uvx",
          args: ["mcp-server-time", "--local-timezone", "{TIME_ZONE}", "{SHARED}"],
          env: { SHARED: "entry", HEADERS: '{"Authorization": "Bearer {KEY}"}', SELF: "{SELF}", OTHER: "{SHARED}" },
        },
        { id: "remote", url: "http://{HOST}/sse?key={KEY}", headers: { Authorization: "Bearer {KEY}", Plain: "{NONE}" } },
        { id: "bad", url: "{NONE}/sse" },
      ],
    };
    const result = parseConfig(JSON.stringify(config), own);
    assert.ok(result.ok);
    const [time, remote, bad] = result.entries;
    assert.deepEqual(time.args, ["mcp-server-time", "--local-timezone", "Asia/Tokyo", "entry"]);
    assert.deepEqual(time.env, { SHARED: "entry", HEADERS: '{"Authorization": "Bearer own-key"}', SELF: "{SELF}", OTHER: "entry" });
    assert.equal(remote.url.href, "http://127.0.0.1:9/sse?key=own-key");
    assert.deepEqual(remote.headers, { Authorization: "Bearer own-key", Plain: "{NONE}" });
    // An address that is still not valid is reported as written.
    assert.deepEqual(bad, { kind: "invalid", id: "bad", reason: '"url" is not a valid address: {NONE}/sse' });
  });
});
