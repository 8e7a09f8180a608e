// The parts of a JSON schema that the arguments view shows.
export interface SchemaProperty {
  // One type, or a list of the types a value may take.
  type?: string | string[];
  description?: string;
  items?: SchemaProperty & { properties?: Record<string, SchemaProperty> };
}

function typeText(type: SchemaProperty["type"]): string | undefined {
  return Array.isArray(type) ? type.join(" | ") : type;
}

function TypeBadge({ type }: { type: SchemaProperty["type"] }) {
  return <span className="rounded border px-1 text-xs">{typeText(type)}</span>;
}

function ItemLines({ items }: { items: NonNullable<SchemaProperty["items"]> }) {
  if (!items.properties) {
    return (
      <li className="flex items-center gap-1 text-xs">
        <span aria-hidden>•</span>
        <span>{typeText(items.type)}</span>
        <span>{items.description}</span>
      </li>
    );
  }
  return (
    <>
      {Object.entries(items.properties).map(([key, property]) => (
        <li key={key} className="flex items-center gap-1 text-xs">
          <span aria-hidden>•</span>
          <span>{key}</span>
          <TypeBadge type={property.type} />
          <span>{property.description}</span>
        </li>
      ))}
    </>
  );
}

// The tool's arguments in the schema's key order; nothing when it takes none.
export function ToolArguments({ properties }: { properties?: Record<string, SchemaProperty> }) {
  if (!properties || Object.keys(properties).length === 0) return null;
  return (
    <div className="mt-4">
      <h3 className="mb-1 font-medium text-foreground">Arguments</h3>
      <ul className="rounded-md border p-2" aria-label="Arguments">
        {Object.entries(properties).map(([key, property]) => (
          <li key={key} className="py-1">
            <div className="flex items-center gap-2">
              <span className="text-foreground">{key}</span>
              <TypeBadge type={property.type} />
            </div>
            <p className="text-xs">{property.description}</p>
            {property.items && (
              <ul className="pl-2">
                <ItemLines items={property.items} />
              </ul>
            )}
          </li>
        ))}
      </ul>
    </div>
  );
}
