/// <reference types="vitest/config" />
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";

export default defineConfig({
  plugins: [react(), tailwindcss()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The program serves the pages from memory and its responses are not cached, so a preload
    // and the import that follows would each fetch and parse the chunk.
    modulePreload: false,
  },
  test: {
    environment: "jsdom",
    globals: true,
    setupFiles: ["src/test/setup.ts"],
    restoreMocks: true,
    // The suite runs beside the other suites of the project: leave room for a loaded machine.
    testTimeout: 20000,
  },
});
