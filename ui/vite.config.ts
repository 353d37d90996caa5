/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { resolve } from "node:path";

// Two entry pages: index.html (every window) and desktop.html (the browser backend's window frame page).
// Fonts, images and sounds under ../assets are copied as they are.
export default defineConfig({
  plugins: [react()],
  base: "/",
  // The page unit tests live in ../tests/ui; the dev server (and so Vitest) may read them.
  server: { fs: { allow: [import.meta.dirname, resolve(import.meta.dirname, "../tests/ui")] } },
  publicDir: resolve(import.meta.dirname, "../assets"),
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
    chunkSizeWarningLimit: 4096,
    rollupOptions: {
      input: {
        index: resolve(import.meta.dirname, "index.html"),
        desktop: resolve(import.meta.dirname, "desktop.html"),
      },
    },
  },
  test: {
    environment: "jsdom",
    include: ["../tests/ui/**/*.test.{ts,tsx}"],
    // tests/ui/node_modules links to ui/node_modules so the tests resolve packages; never collect from it.
    exclude: ["../tests/ui/node_modules/**"],
    setupFiles: ["../tests/ui/setup.ts"],
  },
});
