// The gateway's version has one home: the "gateway" text of resources/versions.json.
import { readFileSync } from "node:fs";

export function gatewayVersion() {
  const versions = JSON.parse(readFileSync(new URL("../../resources/versions.json", import.meta.url), "utf8"));
  if (typeof versions.gateway !== "string" || versions.gateway === "") {
    throw new Error('resources/versions.json has no "gateway" version');
  }
  return versions.gateway;
}
