// The export window's choices, kept between exports. The dashboard sets the time range (the charts' window)
// and the unit system (the dashboard's) just before it opens the window.
import { createPersistedStore } from "../frame/persistedStore";

export const EXPORT_STORAGE_KEY = "export-settings-storage";

export const EXPORT_DEFAULTS = {
  format: "las",
  units: "English",
  index: "time",
  parameterChoice: "charts",
  from: 0,
  to: 0,
};

export const useExportStore = createPersistedStore({
  name: EXPORT_STORAGE_KEY,
  defaults: EXPORT_DEFAULTS,
  setters: {
    setFormat: "format",
    setUnits: "units",
    setIndex: "index",
    setParameterChoice: "parameterChoice",
    setFrom: "from",
    setTo: "to",
  },
});
