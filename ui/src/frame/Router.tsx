// Draws the screen of this window's label, loading its code on demand.
import { Suspense, lazy, type ComponentType, type LazyExoticComponent } from "react";
import { Loading } from "./Loading";
import { NavigationContext } from "./navigation";
import { findRoute, routes as defaultRoutes, type Route, type Routes } from "./routes";

// A screen whose code keeps failing to load stops reloading after this many tries in a row, so a broken
// install does not spin reloading forever; the loading cover stays instead.
export const MAX_RELOADS = 3;

export interface RouterProps {
  label: string;
  routes?: Routes;
  reload?: () => void;
}

const never = () => new Promise<never>(() => {});

function reloadKey(label: string): string {
  return `farnook.reloads.${label}`;
}

// sessionStorage survives location.reload() but not the window.
function readReloads(label: string): number {
  try {
    return Number(sessionStorage.getItem(reloadKey(label)) ?? "0") || 0;
  } catch {
    return 0;
  }
}

function writeReloads(label: string, count: number | null): void {
  try {
    if (count === null) sessionStorage.removeItem(reloadKey(label));
    else sessionStorage.setItem(reloadKey(label), String(count));
  } catch {
    // No storage: nothing to count with.
  }
}

function loadScreen(label: string, route: Route, reload: () => void) {
  return route.load().then(
    (module) => {
      writeReloads(label, null);
      return module;
    },
    (error: unknown) => {
      console.error(`screen "${label}" failed to load: ${String(error)}`);
      if (route.mode === "reload-on-failure") {
        const tries = readReloads(label);
        if (tries < MAX_RELOADS) {
          writeReloads(label, tries + 1);
          reload();
        } else {
          console.error(`screen "${label}": still failing after ${MAX_RELOADS} reloads; not reloading again`);
        }
      }
      // Never settles: the loading cover stays until the reload (or for good).
      return never();
    },
  );
}

const screens = new WeakMap<Route, LazyExoticComponent<ComponentType>>();

function screenFor(label: string, route: Route, reload: () => void) {
  let screen = screens.get(route);
  if (!screen) {
    screen = lazy(() => loadScreen(label, route, reload));
    screens.set(route, screen);
  }
  return screen;
}

export function Router({
  label,
  routes = defaultRoutes,
  reload = () => window.location.reload(),
}: RouterProps) {
  const route = label === "main" ? undefined : findRoute(routes, label);
  if (!route) return null;
  const Screen = screenFor(label, route, reload);
  return (
    <NavigationContext.Provider value={{ label }}>
      <Suspense fallback={<Loading />}>
        {/* eslint-disable-next-line react-hooks/static-components -- one lazy component per route, kept in `screens` */}
        <Screen />
      </Suspense>
    </NavigationContext.Provider>
  );
}
