import { useEffect } from "react";
import { setWindowTitle } from "../ipc/window";

// Sets the window's title when the page is shown.
export function useWindowTitle(title: string): void {
  useEffect(() => {
    setWindowTitle(title).catch(console.error);
  }, [title]);
}
