// Set by the bundler from package.json.
declare const __GATEWAY_VERSION__: string;

export const VERSION: string = typeof __GATEWAY_VERSION__ === "string" ? __GATEWAY_VERSION__ : "0.0.0";
