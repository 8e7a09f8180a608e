import { reload } from "./commands";

// Restarts the gateway without waiting: the answer only comes when the started gateway exits.
export function reloadGateway(): void {
  reload().then(console.log, console.error);
}
