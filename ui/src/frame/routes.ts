// Which screen each window label shows. A window's label picks its screen; a label not listed here (and
// "main") shows an empty page. To add a screen, add its label here.
import type { ComponentType } from "react";

export type LoadMode =
  // A failed load leaves the loading cover up.
  | "plain"
  // A failed load is logged and the page reloads (a window that must not stay blank).
  | "reload-on-failure";

export interface Route {
  load: () => Promise<{ default: ComponentType }>;
  mode: LoadMode;
}

export type Routes = Readonly<Record<string, Route>>;

export const routes: Routes = {
  splashscreen: { load: () => import("./Splash"), mode: "plain" },
  playbackavailable: { load: () => import("../history/PlaybackAvailable"), mode: "reload-on-failure" },
  cloudplaybacklearnmore: {
    load: () => import("../history/CloudPlaybackLearnMore"),
    mode: "reload-on-failure",
  },
  welcome: { load: () => import("./Welcome"), mode: "plain" },
  dashboard: { load: () => import("../dashboard/Dashboard"), mode: "plain" },
  decoil: { load: () => import("./Decoil"), mode: "reload-on-failure" },
  customabout: { load: () => import("./CustomAbout"), mode: "plain" },
  partners: { load: () => import("./Partners"), mode: "reload-on-failure" },
  goto: { load: () => import("../history/GoTo"), mode: "plain" },
  export: { load: () => import("../history/ExportData"), mode: "plain" },
  highlights: { load: () => import("../history/Highlights"), mode: "plain" },
  pelmora: { load: () => import("../readouts/Pelmora"), mode: "plain" },
  changetxid: { load: () => import("./ChangeTxId"), mode: "plain" },
  alarmlimits: { load: () => import("../alarms/AlarmLimits"), mode: "plain" },
};

export function findRoute(table: Routes, label: string): Route | undefined {
  // Own keys only: a label such as "constructor" is just unknown.
  return Object.hasOwn(table, label) ? table[label] : undefined;
}
