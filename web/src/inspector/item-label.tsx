import { Link } from "@tanstack/react-router";
import { serverLabel } from "./server-label";

// "server/item"; in a details heading the server links to its page. An item whose
// server is unknown shows its name alone.
export function ItemLabel({ serverId, name, link = false }: { serverId?: string; name?: string; link?: boolean }) {
  if (!name) return null;
  const label = serverLabel(serverId);
  return (
    <span className="truncate">
      {label && (
        <>
          {link ? (
            <Link to="/servers/$serverId" params={{ serverId: label.id }} className="hover:underline">
              {label.name}
            </Link>
          ) : (
            label.name
          )}
          <span className="mx-1">/</span>
        </>
      )}
      {name}
    </span>
  );
}
