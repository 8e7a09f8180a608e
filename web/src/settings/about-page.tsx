import { CircleCheck, LoaderCircle } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { Button } from "../components/ui/button";
import { appName, appVersion } from "../ipc/app";
import { useWindowTitle } from "../shell/use-window-title";
import { COPYRIGHT, SUPPORT_EMAIL } from "./build-settings";
import { useUpdate } from "./use-update";

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-1" aria-label={title}>
      <h2 className="text-sm font-medium">{title}</h2>
      <div className="text-sm text-muted-foreground">{children}</div>
    </section>
  );
}

// The name is read first, then the version; either failing leaves the line empty.
function useProgramVersion(): string {
  const [version, setVersion] = useState("");
  useEffect(() => {
    let shown = true;
    appName()
      .then(() => appVersion())
      .then((text) => shown && setVersion(text), console.error);
    return () => {
      shown = false;
    };
  }, []);
  return version;
}

export function AboutPage() {
  useWindowTitle("About");
  const version = useProgramVersion();
  const { state, check, restartToUpdate } = useUpdate();
  const busy = state.checking || state.downloading;

  return (
    <div className="flex flex-col gap-4">
      <Section title="Version">{version}</Section>
      <Section title="Updates">
        {!state.downloaded && (
          <div className="flex items-center gap-2">
            <Button variant="outline" size="sm" disabled={busy} onClick={() => void check()}>
              {state.checking && <LoaderCircle className="animate-spin" aria-hidden />}
              {state.downloading ? `Downloading ${state.update?.version}` : "Check for updates"}
            </Button>
            {state.upToDate && (
              <span className="flex items-center gap-1">
                <CircleCheck className="size-4 text-green-600" aria-hidden />
                You're up to date!
              </span>
            )}
          </div>
        )}
        {state.downloading && (
          <div
            role="progressbar"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={state.progress}
            className="mt-2 h-2 w-full overflow-hidden rounded-full bg-border"
          >
            <div className="h-full rounded-full bg-blue-600 transition-all" style={{ width: `${state.progress}%` }} />
          </div>
        )}
        {state.downloaded && !state.downloading && state.bytesRid !== undefined && (
          <Button size="sm" disabled={state.installing} onClick={() => void restartToUpdate()}>
            Restart to Update
          </Button>
        )}
      </Section>
      <Section title="Support">
        <a href={`mailto:${SUPPORT_EMAIL}`} target="_blank" className="underline underline-offset-2">
          {SUPPORT_EMAIL}
        </a>
      </Section>
      <Section title="Copyright">
        <p>{COPYRIGHT}</p>
      </Section>
    </div>
  );
}
