import type { FormEvent } from "react";
import type { CatalogueEntry, PropertyValue } from "../../catalogue/types";
import { Button } from "../../components/ui/button";
import type { SettingErrors, SettingValues } from "./setting-values";
import { SettingField } from "./setting-field";

interface SettingsFormProps {
  entry: CatalogueEntry;
  values: SettingValues;
  errors: SettingErrors;
  onChange: (name: string, value: PropertyValue | undefined) => void;
  onSubmit: () => void;
}

// Whether the entry has settings to show; hidden ones are still kept and stored.
export function hasVisibleSettings(entry: CatalogueEntry): boolean {
  return Object.values(entry.properties ?? {}).some((property) => !property.invisible);
}

// One field per property in the entry's order, then the alternatives' message and the button.
export function SettingsForm({ entry, values, errors, onChange, onSubmit }: SettingsFormProps) {
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSubmit();
  };
  return (
    <form id={entry.id} className="flex flex-col gap-4 py-2" onSubmit={submit}>
      {Object.entries(entry.properties ?? {}).map(([name, property]) => {
        const id = `${entry.id}-${name}`;
        return (
          <div key={name} className="flex flex-col gap-1.5" hidden={property.invisible === true}>
            <label htmlFor={id} className="text-sm font-medium text-foreground">
              {property.name}
            </label>
            <SettingField
              id={id}
              type={property.type}
              value={Object.hasOwn(values, name) ? values[name] : undefined}
              placeholder={property.placeholder}
              masked={property.format === "password"}
              onChange={(value) => onChange(name, value)}
            />
            {Object.hasOwn(errors, name) && <p className="text-xs text-red-500">{errors[name]}</p>}
            <p className="text-xs">{property.description}</p>
          </div>
        );
      })}
      {Object.hasOwn(errors, "anyOf") && <p className="text-xs text-red-500">{errors.anyOf}</p>}
      <div>
        <Button type="submit" variant="secondary" size="sm">
          Update settings
        </Button>
      </div>
    </form>
  );
}
