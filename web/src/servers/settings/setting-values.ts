import type { CatalogueEntry, PropertyValue } from "../../catalogue/types";

export type SettingValues = Record<string, PropertyValue>;

// Messages by property name, and under "anyOf" the message of unmet alternatives.
export type SettingErrors = Record<string, string>;

// The errors once a property has changed: its own message goes, and the alternatives'
// message too when the property takes part in one of them.
export function clearSettingError(entry: CatalogueEntry, errors: SettingErrors, name: string): SettingErrors {
  const rest = { ...errors };
  delete rest[name];
  if (entry.anyOf?.some((alternative) => alternative.required.includes(name))) delete rest.anyOf;
  return rest;
}

// The properties' defaults that pre-fill the form; false, 0 and the empty text do not.
export function settingDefaults(entry: CatalogueEntry): SettingValues {
  const defaults: SettingValues = {};
  for (const [name, property] of Object.entries(entry.properties ?? {})) {
    if (property.default) defaults[name] = property.default;
  }
  return defaults;
}
