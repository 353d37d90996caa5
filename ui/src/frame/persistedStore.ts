import { create, type StoreApi, type UseBoundStore } from "zustand";
import { persist, type PersistStorage, type StorageValue } from "zustand/middleware";

// Every settings store of the pages is built here, so the stored format and the load rules live in one place:
// `{"state": {...}, "version": 0}` under the store's key, read synchronously at window start, merged over the
// defaults, written back, and written again after every change. Windows already open are not told.

export type Setter = (value: unknown) => void;
export type SettersOf<S> = { [K in keyof S]: Setter };

/** "strict": store only when the converted value differs; "numeric": only when the numeric values differ. */
export type ChangeRule = "strict" | "numeric";

export type PersistedStore<T> = UseBoundStore<StoreApi<T>>;

export interface PersistedStoreOptions<D extends object, S extends Record<string, keyof D>, X> {
  /** local storage key */
  name: string;
  defaults: D;
  /** setter name → field it writes */
  setters: S;
  /** fields whose setters store the argument unchanged instead of converting it to the default's type */
  asIs?: readonly (keyof D)[];
  /** setters that store only when the value changes; all others store unconditionally */
  onlyOnChange?: { readonly [K in keyof S]?: ChangeRule };
  /** the store has a `hasHydrated` field that turns true once the stored state has been read */
  hydratedFlag?: boolean;
  /**
   * Save a second after the change instead of at once, the changes of that second in one write: for a store
   * that changes with every live record, so saving never comes between a record and its drawing and ten records
   * a second cost one write. Saved at the latest when the page is hidden or unloads.
   */
  writeBehind?: boolean;
  /** further operations of the store */
  actions?: (set: (partial: Partial<D>) => void, get: () => D & SettersOf<S>) => X;
}

const VERSION = 0;

export function pascalCase(snake: string): string {
  return snake
    .split("_")
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1))
    .join("");
}

export function isPlainRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Converts a setter's argument to the type of the field's default, with the web platform's rules. */
export function convertLike(template: unknown, value: unknown): unknown {
  switch (typeof template) {
    case "string":
      return String(value);
    case "number":
      return Number(value);
    case "boolean":
      return Boolean(value);
    default:
      return value;
  }
}

// A stored value in another version (or in no recognisable shape) is handed to `migrate` under this number,
// which answers with the defaults; persist then writes them back over the stored value.
const FOREIGN_VERSION = -1;

// One message task per page runs every pending write.
const WRITE_BEHIND_MS = 1000;
const pendingWrites = new Map<string, () => void>();
let writeTimer: ReturnType<typeof setTimeout> | undefined;
let listening = false;
/** Saves every write still waiting (page end; tests that read the storage at once). */
export function flushWrites(): void {
  clearTimeout(writeTimer);
  writeTimer = undefined;
  const writes = [...pendingWrites.values()];
  pendingWrites.clear();
  for (const write of writes) write();
}
function writeLater(key: string, write: () => void): void {
  pendingWrites.set(key, write);
  if (!listening) {
    listening = true;
    window.addEventListener("pagehide", flushWrites);
    window.addEventListener("beforeunload", flushWrites);
    document.addEventListener("visibilitychange", flushWrites);
  }
  writeTimer ??= setTimeout(flushWrites, WRITE_BEHIND_MS);
}

function localStorageFor(
  name: string,
  status: { unreadable: boolean },
  writeBehind = false,
): PersistStorage<unknown> {
  const save = (key: string, value: unknown) => {
    try {
      window.localStorage.setItem(key, JSON.stringify(value));
    } catch (error) {
      console.error(`[persistedStore] - ${name}: saving failed`, error);
    }
  };
  return {
    getItem(key) {
      const text = window.localStorage.getItem(key);
      if (text === null) return null;
      let parsed: unknown;
      try {
        parsed = JSON.parse(text);
      } catch (error) {
        // Keep the unreadable text until the next change, in case it can still be recovered by hand.
        status.unreadable = true;
        console.error(`[persistedStore] - ${name}: stored state is not readable, using defaults`, error);
        return null;
      }
      if (!isPlainRecord(parsed) || parsed.version !== VERSION || !isPlainRecord(parsed.state)) {
        console.warn(`[persistedStore] - ${name}: stored state has another version, using defaults`);
        return { state: {}, version: FOREIGN_VERSION };
      }
      return parsed as unknown as StorageValue<unknown>;
    },
    setItem(key, value) {
      if (writeBehind) writeLater(key, () => save(key, value));
      else save(key, value);
    },
    removeItem(key) {
      window.localStorage.removeItem(key);
    },
  };
}

export function createPersistedStore<D extends object, S extends Record<string, keyof D>, X = object>(
  options: PersistedStoreOptions<D, S, X>,
): PersistedStore<D & SettersOf<S> & X> {
  type State = D & SettersOf<S> & X;
  const { name, defaults, setters } = options;
  const asIs = new Set<PropertyKey>(options.asIs ?? []);
  const rules = (options.onlyOnChange ?? {}) as Partial<Record<string, ChangeRule>>;
  const status = { unreadable: false };

  const store = create<State>()(
    persist(
      (set, get) => {
        const setFields = (partial: Partial<D>) => set(partial as Partial<State>);
        const built: Record<string, Setter> = {};
        for (const [setterName, field] of Object.entries(setters) as [string, keyof D][]) {
          const rule = rules[setterName];
          built[setterName] = (value: unknown) => {
            const next = asIs.has(field) ? value : convertLike(defaults[field], value);
            const current = get()[field];
            if (rule === "strict" && Object.is(current, next)) return;
            if (rule === "numeric" && Number(current) === Number(next)) return;
            setFields({ [field]: next } as Partial<D>);
          };
        }
        const extra = options.actions ? options.actions(setFields, get) : ({} as X);
        return { ...defaults, ...built, ...extra } as State;
      },
      {
        name,
        version: VERSION,
        storage: localStorageFor(name, status, options.writeBehind) as PersistStorage<State>,
        partialize: (state) =>
          Object.fromEntries(
            Object.entries(state).filter(([, value]) => typeof value !== "function"),
          ) as unknown as State,
        migrate: () => ({}) as State,
        merge: (stored, current) => {
          const merged: Record<string, unknown> = { ...current };
          if (isPlainRecord(stored)) {
            for (const [key, value] of Object.entries(stored)) {
              // A stored field never replaces an operation of the store.
              if (typeof merged[key] !== "function") merged[key] = value;
            }
          }
          if (options.hydratedFlag) merged.hasHydrated = true;
          return merged as State;
        },
      },
    ),
  );

  // localStorage answers synchronously, so the stored state is already merged here; write it back so the stored
  // value carries every field of this version.
  if (!status.unreadable) store.setState({});
  return store;
}
