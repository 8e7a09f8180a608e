import { useState, type ComponentProps } from "react";
import Markdown from "react-markdown";

// Every link opens outside the window; the shell's link handling takes target "_blank".
function ExternalLink({ node: _node, ...props }: ComponentProps<"a"> & { node?: unknown }) {
  return <a {...props} target="_blank" />;
}

const COMPONENTS = { a: ExternalLink };

// A Markdown text written by others (CommonMark, HTML shown as text), clamped to ten
// lines until clicked; a click anywhere flips between clamped and whole.
export function MarkdownDescription({ description }: { description?: string }) {
  const [expanded, setExpanded] = useState(false);
  return (
    <div
      data-testid="markdown-description"
      className={expanded ? "markdown" : "markdown clamped"}
      onClick={() => setExpanded((value) => !value)}
    >
      <Markdown components={COMPONENTS}>{description ?? ""}</Markdown>
    </div>
  );
}
