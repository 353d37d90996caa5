import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { resolve } from "node:path";

// Two entry pages: index.html (every window) and desktop.html (the browser backend's window frame page).
// Fonts, images and sounds under ../assets are copied as they are.
export default defineConfig({
  plugins: [react()],
  base: "/",
  publicDir: resolve(__dirname, "../assets"),
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
    chunkSizeWarningLimit: 4096,
    rollupOptions: {
      input: {
        index: resolve(__dirname, "index.html"),
        desktop: resolve(__dirname, "desktop.html"),
      },
    },
  },
  test: {
    environment: "jsdom",
    include: ["../tests/ui/**/*.test.{ts,tsx}"],
  },
});
