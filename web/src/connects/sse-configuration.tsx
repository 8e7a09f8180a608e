import { Check, Clipboard } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Button } from "../components/ui/button";

export const SSE_CONFIGURATION = JSON.stringify(
  { mcpServers: { ambrin: { url: "http://localhost:1598/sse" } } },
  null,
  2,
);

const COPIED_MS = 2000;

// The configuration any MCP client can use to reach the gateway, with a copy button.
export function SseConfiguration() {
  const [copied, setCopied] = useState(false);
  const timers = useRef<number[]>([]);
  useEffect(() => () => timers.current.forEach((timer) => clearTimeout(timer)), []);

  const copy = () => {
    navigator.clipboard?.writeText(SSE_CONFIGURATION).catch(console.error);
    setCopied(true);
    // A second click starts a second timer; the first one to run out turns the icon back.
    timers.current.push(window.setTimeout(() => setCopied(false), COPIED_MS));
  };

  return (
    <div className="relative rounded-md bg-accent p-3">
      <pre className="text-sm" data-testid="sse-configuration">
        {SSE_CONFIGURATION}
      </pre>
      <Button
        variant="ghost"
        size="icon"
        aria-label="Copy"
        className="absolute top-2 right-2"
        onClick={copy}
      >
        {copied ? <Check data-testid="copied-icon" /> : <Clipboard data-testid="copy-icon" />}
      </Button>
    </div>
  );
}
