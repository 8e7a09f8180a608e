import { useEffect, useRef, useState } from "react";
import { readResourceContent } from "./listing";

// The content of the selected resource, read over a connection of its own whenever
// the uri differs from the one read last. Only the latest read is shown, and the box
// is empty while it is under way or after it failed, so no content appears under
// another resource's heading.
export function ResourceContent({ uri }: { uri: string }) {
  const [content, setContent] = useState<unknown>();
  const lastRead = useRef<string>(undefined);
  const latest = useRef(0);

  useEffect(() => {
    if (uri === lastRead.current) return;
    lastRead.current = uri;
    const read = ++latest.current;
    setContent(undefined);
    readResourceContent(uri).then((received) => {
      if (read === latest.current) setContent(received);
    }, console.error);
  }, [uri]);

  return (
    <pre data-testid="resource-content" className="rounded-md border bg-accent/40 p-2 text-xs whitespace-pre-wrap break-all">
      {content === undefined ? "" : JSON.stringify(content, null, 2)}
    </pre>
  );
}
