import { Toaster as Sonner } from "sonner";

// Toast area at the top right: at most three visible, four seconds each.
export function Toaster() {
  return <Sonner position="top-right" visibleToasts={3} duration={4000} theme="system" />;
}
