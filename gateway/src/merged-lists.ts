// The merged lists of all servers, kept current as servers start, end and change their lists.
// A change is compared with what that one server offered before, so its cost follows the size of
// that server's lists; the merged lists are built again only when next asked for, once for any
// number of changes in between. A start of many servers thus stays linear in their number.

import type { Prompt, Resource, ResourceTemplate, Tool } from "@modelcontextprotocol/sdk/types.js";
import { merge, type Merged } from "./catalog.js";
import { stamped } from "./self.js";

export type ListKind = "tools" | "prompts" | "resources";

export interface Lists {
  tools: Tool[];
  prompts: Prompt[];
  resources: Resource[];
  templates: ResourceTemplate[];
}

export interface Catalog {
  tools: Merged<Tool>;
  prompts: Merged<Prompt>;
  resources: Merged<Resource>;
  templates: Merged<ResourceTemplate>;
}

export const emptyLists = (): Lists => ({ tools: [], prompts: [], resources: [], templates: [] });

// Which announced list each list belongs to: templates are announced with the resources.
const KIND_OF: Record<keyof Lists, ListKind> = { tools: "tools", prompts: "prompts", resources: "resources", templates: "resources" };

const same = (a: readonly unknown[], b: readonly unknown[]) => a === b || JSON.stringify(a) === JSON.stringify(b);

export class MergedLists {
  private readonly offered: Lists[];
  private built: Catalog | undefined;

  // `ids` are the servers' ids in configuration order, which decides who keeps a clashing name.
  constructor(private readonly ids: readonly string[]) {
    const none = emptyLists();
    this.offered = ids.map(() => none);
  }

  // Records what server `source` offers now (nothing when it is not running) and answers which of
  // the announced lists changed with it.
  update(source: number, lists: Lists | undefined): ListKind[] {
    const before = this.offered[source]!;
    const now = lists ?? emptyLists();
    const kinds = new Set<ListKind>();
    for (const key of Object.keys(KIND_OF) as (keyof Lists)[]) {
      if (!same(before[key], now[key])) kinds.add(KIND_OF[key]);
    }
    if (kinds.size > 0) {
      this.offered[source] = now;
      this.built = undefined;
    }
    return [...kinds];
  }

  get catalog(): Catalog {
    this.built ??= this.build();
    return this.built;
  }

  private build(): Catalog {
    const sources = <T>(pick: (l: Lists) => T[]) => this.offered.map((l, i) => ({ id: this.ids[i]!, items: pick(l) }));
    const marked = <T extends { _meta?: Record<string, unknown> | undefined }>(m: Merged<T>) => ({ ...m, items: m.items.map(stamped) });
    return {
      tools: marked(merge(sources((l) => l.tools), (t) => t.name, (t, name) => ({ ...t, name }))),
      prompts: marked(merge(sources((l) => l.prompts), (p) => p.name, (p, name) => ({ ...p, name }))),
      resources: marked(merge(sources((l) => l.resources), (r) => r.uri, (r, uri) => ({ ...r, uri }))),
      templates: marked(merge(sources((l) => l.templates), (t) => t.uriTemplate, (t, uriTemplate) => ({ ...t, uriTemplate }))),
    };
  }
}
