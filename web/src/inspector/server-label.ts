import { currentCatalogue } from "../catalogue/catalogue";

export interface ServerLabel {
  id: string;
  name: string;
}

// A catalogue server shows its catalogue name; any other (a manually added one) its id,
// which is its name.
export function serverLabel(serverId: string | undefined): ServerLabel | undefined {
  if (!serverId) return undefined;
  const entry = currentCatalogue().find((candidate) => candidate.id === serverId);
  return { id: serverId, name: entry?.name ?? serverId };
}
