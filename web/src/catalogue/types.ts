// The catalogue document as the page reads it. Members the page does not read
// travel along unchanged with each entry.

export type PropertyValue = string | number | boolean;

export interface CatalogueProperty {
  type: "string" | "integer" | "boolean" | "array" | string;
  name: string;
  description: string;
  placeholder?: string;
  default?: PropertyValue;
  flag?: string;
  format?: string;
  invisible?: boolean;
  required?: boolean;
  [member: string]: unknown;
}

export interface CatalogueEntry {
  id: string;
  name: string;
  package: string;
  type: "javascript" | "python" | string;
  description: string;
  author?: { name: string };
  url: string;
  properties?: Record<string, CatalogueProperty>;
  required?: string[];
  envs?: string[];
  anyOf?: { required: string[] }[];
  errors?: { anyOf?: string };
  [member: string]: unknown;
}

export interface CatalogueDocument {
  timestamp: string;
  servers: CatalogueEntry[];
}
