// Tells a screen which window it is drawn in.
import { createContext, useContext } from "react";

export interface Navigation {
  label: string;
}

export const NavigationContext = createContext<Navigation>({ label: "main" });

export function useNavigation(): Navigation {
  return useContext(NavigationContext);
}
