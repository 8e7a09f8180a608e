import { RouterProvider } from "@tanstack/react-router";
import { createRoot } from "react-dom/client";
import "./index.css";
import { installDragRegions } from "./ipc/drag-region";
import { createAppRouter } from "./shell/router";

installDragRegions();
const router = createAppRouter();
createRoot(document.getElementById("root") as HTMLElement).render(<RouterProvider router={router} />);
