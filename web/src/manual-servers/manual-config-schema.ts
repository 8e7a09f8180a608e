import { z } from "zod";
import type { ManualServerDocument } from "../data/manual-servers";

const nonEmpty = z.string().min(1);
const textMap = z.record(nonEmpty, nonEmpty);

const commandForm = z.object({ command: nonEmpty, args: z.array(z.string()).optional(), env: textMap.optional() });
const urlForm = z.object({ url: nonEmpty, headers: textMap.optional() });

// A pasted MCP configuration. Members the checks do not name are allowed everywhere;
// a server object that fits neither form is one "Invalid input" unless a form failed
// only on an empty text, whose problems are reported instead.
export const manualConfigSchema = z.object({ mcpServers: z.record(nonEmpty, z.union([commandForm, urlForm])) });

export type ManualConfigCheck = { success: true; document: ManualServerDocument } | { success: false; error: string };

// Checks a parsed document; a failure carries every problem as "message: path".
export function checkManualConfig(document: unknown): ManualConfigCheck {
  const result = manualConfigSchema.safeParse(document);
  if (result.success) return { success: true, document: document as ManualServerDocument };
  return {
    success: false,
    error: result.error.issues.map((issue) => `${issue.message}: ${issue.path.join(".")}`).join(","),
  };
}
