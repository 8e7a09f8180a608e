import { CircleCheck } from "lucide-react";
import { useWindowTitle } from "../shell/use-window-title";

const THEMES = [{ id: "light", name: "Light", preview: "light.png" }] as const;

export function GeneralPage() {
  useWindowTitle("General");
  return (
    <div className="flex flex-col gap-2">
      <h2 className="text-sm font-medium">Theme</h2>
      {THEMES.map((theme) => (
        <div key={theme.id} className="flex items-center gap-3 rounded-md bg-accent p-2" data-testid="theme">
          <img src={`/${theme.preview}`} alt={theme.name} className="w-14 border-0" />
          <span className="flex-1">{theme.name}</span>
          <CircleCheck className="size-4 text-green-600" aria-label="Current theme" />
        </div>
      ))}
    </div>
  );
}
