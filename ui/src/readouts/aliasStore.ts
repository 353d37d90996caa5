import { createPersistedStore, isPlainRecord, pascalCase, type Setter } from "../frame/persistedStore";
import { ALIAS_DEFAULTS, aliasField } from "./aliasTable";

export const ALIAS_STORAGE_KEY = "alias-naming-storage";

export type AliasField = `${string}_alias`;
export type AliasData = Record<AliasField, string> & { hasHydrated: boolean };

export function aliasSetterName(parameter: string): `set${string}Alias` {
  return `set${pascalCase(parameter)}Alias`;
}

const ALIAS_FIELDS: readonly AliasField[] = ALIAS_DEFAULTS.map(
  ([parameter]) => aliasField(parameter) as AliasField,
);

export const ALIAS_STORE_DEFAULTS = {
  ...Object.fromEntries(ALIAS_DEFAULTS.map(([parameter, label]) => [aliasField(parameter), label])),
  hasHydrated: false,
} as AliasData;

const SETTERS = {
  ...Object.fromEntries(
    ALIAS_DEFAULTS.map(([parameter]) => [aliasSetterName(parameter), aliasField(parameter)]),
  ),
  setHasHydrated: "hasHydrated",
} as Record<`set${string}`, keyof AliasData>;

export type AliasState = AliasData &
  Record<`set${string}`, Setter> & { setAlias: (aliases: unknown) => void };

export function createAliasStore() {
  return createPersistedStore({
    name: ALIAS_STORAGE_KEY,
    defaults: ALIAS_STORE_DEFAULTS,
    setters: SETTERS,
    hydratedFlag: true,
    actions: (set) => ({
      /** Takes every label from the logger's `aliases` record at once; a label it lacks is left without a value. */
      setAlias(aliases: unknown) {
        if (!isPlainRecord(aliases)) {
          console.warn("[aliasStore] - ignored aliases that are not an object:", aliases);
          return;
        }
        set(Object.fromEntries(ALIAS_FIELDS.map((field) => [field, aliases[field]])) as Partial<AliasData>);
      },
    }),
  });
}

export const useAliasStore = createAliasStore();
