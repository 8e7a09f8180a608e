import { RotateCcw } from "lucide-react";
import { useState } from "react";
import { Button } from "../components/ui/button";
import { reloadGateway } from "../data/reload-gateway";
import { cn } from "../lib/utils";

const SPIN_MS = 1000;

// Gateway mode restarts the gateway and spins for one second; page mode reloads the page.
export function RefreshButton({ gateway }: { gateway: boolean }) {
  const [spinning, setSpinning] = useState(false);
  const onClick = () => {
    if (!gateway) {
      window.location.reload();
      return;
    }
    setSpinning(true);
    setTimeout(() => setSpinning(false), SPIN_MS);
    reloadGateway();
  };
  return (
    <Button variant="ghost" size="icon" aria-label="Refresh" disabled={spinning} onClick={onClick}>
      <RotateCcw className={cn(spinning && "animate-[spin_1s_linear_infinite_reverse]")} />
    </Button>
  );
}
