import { z } from "zod";
import type { CatalogueEntry, CatalogueProperty, PropertyValue } from "../../catalogue/types";
import type { SettingErrors, SettingValues } from "./setting-values";

export interface SettingsCheck {
  success: boolean;
  errors: SettingErrors;
}

const INVALID_SETTINGS = "Invalid settings";

function ruleFor(property: CatalogueProperty, required: boolean): z.ZodTypeAny {
  switch (property.type) {
    case "integer":
      return required ? z.number().int().min(0) : z.number().int().optional();
    case "boolean":
      return required ? z.boolean() : z.boolean().optional();
    default:
      return required ? z.string().trim().min(1) : z.string().optional();
  }
}

function holdsText(value: PropertyValue | undefined): boolean {
  return typeof value === "string" && value.trim() !== "";
}

// Checks the form's values against the entry's properties, then its alternatives.
// The values are only read: a required text with spaces around it is stored as typed.
export function checkSettings(entry: CatalogueEntry, values: SettingValues): SettingsCheck {
  const required = new Set(entry.required ?? []);
  const shape: Record<string, z.ZodTypeAny> = {};
  for (const [name, property] of Object.entries(entry.properties ?? {})) shape[name] = ruleFor(property, required.has(name));

  const result = z.object(shape).safeParse(values);
  if (!result.success) {
    const errors: SettingErrors = {};
    // A later message for the same property stands.
    for (const issue of result.error.issues) errors[String(issue.path[0])] = issue.message;
    return { success: false, errors };
  }

  const alternatives = entry.anyOf;
  if (alternatives && !alternatives.some((alternative) => alternative.required.every((name) => holdsText(values[name])))) {
    const message = entry.errors?.anyOf;
    return { success: false, errors: { anyOf: typeof message === "string" && message !== "" ? message : INVALID_SETTINGS } };
  }
  return { success: true, errors: {} };
}
