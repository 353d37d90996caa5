// Builds the drawing benchmark's page (run from ui/, whose packages it uses).
import { resolve } from "node:path";

const here = import.meta.dirname;
export default {
  root: here,
  base: "./",
  logLevel: "warn",
  resolve: { alias: { echarts: resolve(here, "../../ui/node_modules/echarts") } },
  build: {
    outDir: resolve(here, "../../build/bench-charts"),
    emptyOutDir: true,
    chunkSizeWarningLimit: 8192,
  },
};
