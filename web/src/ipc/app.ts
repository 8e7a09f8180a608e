import { invoke } from "./invoke";

export function appName(): Promise<string> {
  return invoke<string>("plugin:app|name");
}

export function appVersion(): Promise<string> {
  return invoke<string>("plugin:app|version");
}
