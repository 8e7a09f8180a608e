import { listen, type Unlisten } from "./events";
import { invoke } from "./invoke";

export interface StoreOptions {
  autoSave?: boolean | number;
}

interface StoreChange {
  resourceId: number;
  key: string;
  exists: boolean;
  value: unknown;
}

// A handle on one store of the store facility. The store is loaded by the first
// operation; every operation, also one started while loading, awaits that one load.
export class StoreHandle<T> {
  #rid: Promise<number> | undefined;

  constructor(
    readonly path: string,
    private readonly options: StoreOptions = {},
  ) {}

  #load(): Promise<number> {
    this.#rid ??= invoke<number>("plugin:store|load", { path: this.path, options: this.options });
    return this.#rid;
  }

  // Loads the store ahead of its first operation, which then takes one call less.
  async load(): Promise<void> {
    await this.#load();
  }

  async #call<R>(operation: string, args: Record<string, unknown> = {}): Promise<R> {
    const rid = await this.#load();
    return invoke<R>(`plugin:store|${operation}`, { rid, ...args });
  }

  async get(key: string): Promise<T | undefined> {
    const [value, exists] = await this.#call<[T, boolean]>("get", { key });
    return exists ? value : undefined;
  }

  set(key: string, value: T): Promise<void> {
    return this.#call("set", { key, value });
  }

  has(key: string): Promise<boolean> {
    return this.#call("has", { key });
  }

  delete(key: string): Promise<boolean> {
    return this.#call("delete", { key });
  }

  values(): Promise<T[]> {
    return this.#call("values");
  }

  entries(): Promise<[string, T][]> {
    return this.#call("entries");
  }

  // Calls back on every change of this store, from any writer: the key and the new
  // record, or undefined when the key was removed.
  async onChange(callback: (key: string, value: T | undefined) => void): Promise<Unlisten> {
    const rid = await this.#load();
    return listen<StoreChange>("store://change", ({ payload }) => {
      if (payload.resourceId !== rid) return;
      callback(payload.key, payload.exists ? (payload.value as T) : undefined);
    });
  }
}
