import { describe, expect, it } from "vitest";
import { builtinCatalogue } from "../../catalogue/catalogue";
import type { CatalogueEntry } from "../../catalogue/types";
import { checkSettings } from "./check-settings";
import { clearSettingError, settingDefaults, type SettingValues } from "./setting-values";

const text = (name: string) => ({ type: "string", name, description: "" });

const ENTRY: CatalogueEntry = {
  id: "e",
  name: "E",
  package: "e",
  type: "javascript",
  description: "",
  url: "https://example.invalid",
  properties: {
    key: text("Key"),
    note: text("Note"),
    dirs: { type: "array", name: "Dirs", description: "" },
    port: { type: "integer", name: "Port", description: "" },
    timeout: { type: "integer", name: "Timeout", description: "" },
    secure: { type: "boolean", name: "Secure", description: "" },
    verify: { type: "boolean", name: "Verify", description: "" },
  },
  required: ["key", "dirs", "port", "secure"],
};

const VALID: SettingValues = { key: "k", dirs: "/a\n/b", port: 8123, secure: false };
const WCGW = builtinCatalogue.servers.find((entry) => entry.name === "WCGW")!;

describe("checkSettings", () => {
  it.each<[string, SettingValues, Record<string, string>]>([
    ["required fields never touched", {}, { key: "Required", dirs: "Required", port: "Required", secure: "Required" }],
    ["a required text emptied", { ...VALID, key: "" }, { key: "String must contain at least 1 character(s)" }],
    ["a required text of spaces", { ...VALID, key: "   " }, { key: "String must contain at least 1 character(s)" }],
    ["a required array emptied", { ...VALID, dirs: "" }, { dirs: "String must contain at least 1 character(s)" }],
    ["a text where a number belongs", { ...VALID, port: "8123" }, { port: "Expected number, received string" }],
    ["a number where a text belongs", { ...VALID, note: 5 }, { note: "Expected string, received number" }],
    ["a fractional integer", { ...VALID, timeout: 1.5 }, { timeout: "Expected integer, received float" }],
    ["a required integer below 0", { ...VALID, port: -1 }, { port: "Number must be greater than or equal to 0" }],
    ["a required integer failing both checks keeps the last", { ...VALID, port: -1.5 }, { port: "Number must be greater than or equal to 0" }],
    ["a text where a boolean belongs", { ...VALID, verify: "true" }, { verify: "Expected boolean, received string" }],
  ])("fails for %s", (_case, values, errors) => {
    expect(checkSettings(ENTRY, values)).toEqual({ success: false, errors });
  });

  it.each<[string, SettingValues]>([
    ["required values with optional ones unset", VALID],
    ["a required text with spaces around it", { ...VALID, key: "  k  " }],
    ["an optional integer below 0 and an empty optional text", { ...VALID, timeout: -1, note: "" }],
    ["a value under a name that is no property", { ...VALID, gone: 1.5 }],
  ])("passes %s without changing the values", (_case, values) => {
    const copy = structuredClone(values);
    expect(checkSettings(ENTRY, values)).toEqual({ success: true, errors: {} });
    expect(values).toEqual(copy);
  });

  it.each<[string, SettingValues, boolean]>([
    ["the first key", { anthropicApiKey: "sk-ant" }, true],
    ["the second key", { openaiApiKey: "sk" }, true],
    ["both empty", { anthropicApiKey: " ", openaiApiKey: "" }, false],
    ["neither", {}, false],
  ])("checks the alternatives with %s", (_case, values, success) => {
    const result = checkSettings(WCGW, values);
    expect(result.success).toBe(success);
    expect(result.errors).toEqual(success ? {} : { anyOf: "You must provide either Anthropic or OpenAI API key" });
  });

  it("counts only text towards an alternative and falls back to its own message", () => {
    const entry: CatalogueEntry = {
      ...ENTRY,
      properties: { n: { type: "integer", name: "N", description: "" } },
      required: [],
      anyOf: [{ required: ["n"] }],
    };
    expect(checkSettings(entry, { n: 3 }).errors).toEqual({ anyOf: "Invalid settings" });
    expect(checkSettings({ ...entry, errors: { anyOf: "" } }, { n: 3 }).errors).toEqual({ anyOf: "Invalid settings" });
  });

  it("never passes an entry with an empty list of alternatives", () => {
    expect(checkSettings({ ...ENTRY, anyOf: [] }, VALID)).toEqual({ success: false, errors: { anyOf: "Invalid settings" } });
  });

  it("reports property messages before looking at the alternatives", () => {
    const entry = { ...WCGW, required: ["anthropicApiKey"] };
    expect(checkSettings(entry, {}).errors).toEqual({ anthropicApiKey: "Required" });
  });
});

describe("clearSettingError", () => {
  const errors = { anthropicApiKey: "Expected string, received number", other: "Required", anyOf: "m" };

  it.each([
    ["anthropicApiKey", { other: "Required" }],
    ["other", { anthropicApiKey: "Expected string, received number", anyOf: "m" }],
  ])("after a change of %s leaves %o", (name, expected) => {
    expect(clearSettingError(WCGW, errors, name)).toEqual(expected);
    expect(errors.anyOf).toBe("m");
  });
});

describe("settingDefaults", () => {
  it("pre-fills every default but false, 0 and the empty text", () => {
    const entry: CatalogueEntry = {
      ...ENTRY,
      properties: {
        a: { ...text("A"), default: "x" },
        b: { ...text("B"), default: "" },
        c: { type: "integer", name: "C", description: "", default: 0 },
        d: { type: "integer", name: "D", description: "", default: 30 },
        e: { type: "boolean", name: "E", description: "", default: false },
        f: { type: "boolean", name: "F", description: "", default: true },
        g: text("G"),
      },
    };
    expect(settingDefaults(entry)).toEqual({ a: "x", d: 30, f: true });
  });
});
