import { createPersistedStore } from "./persistedStore";

// Placeholder logos (a transparent pixel) until the logger sends its own in the records.
const BLANK_PNG_BASE64 =
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

export const APP_INFO_STORAGE_KEY = "app-info-storage-360";

export const APP_INFO_DEFAULTS = {
  unique_client_identifier: "",
  full_name: "",
  email_address: "",
  transmission_id: "",
  transmit_network: "",
  selected_network: "Ably",
  well_id: "",
  scrollTime: 3_000_000,
  playback_last_hours: 6,
  down_sample_playback: true,
  availablePlaybackDataDuration: 48,
  cloudPlaybackAvailable: false,
  addOnPresent: false,
  memOptActive: true,
  zoom_factor: 0.8,
  currentView: "full",
  showParamPanel: false,
  block_position_max_cal: 120,
  sliding__flag: false,
  app_mode: "Simulation",
  sendDataToCloud: false,
  app_logo_base64: BLANK_PNG_BASE64,
  client_logo_base64: BLANK_PNG_BASE64,
  logger_ip: "127.0.0.1",
  // Kept in the stored state for other programs of the suite; this one does not read them.
  autostart: false,
  hasHydrated: false,
  activeCalcParams: "",
  selectedUpdateTime: "5 seconds",
  selectedCOMPort: "COM3",
  selectedBaudRate: 9600,
  transmissionID: "",
  cloudMQTTServer: "127.0.0.1",
  cloudMQTTPort: 1883,
  currentScreen: "main",
  unit_name: "Unit 3",
  logger_ip_address: "127.0.0.1",
  first_launch: true,
  app_interface: "logger",
};

export type AppInfoData = typeof APP_INFO_DEFAULTS;

const SETTERS = {
  setUniqueClientIdentifier: "unique_client_identifier",
  setFullName: "full_name",
  setEmailAddress: "email_address",
  setTransID: "transmission_id",
  setTransmitNetwork: "transmit_network",
  setSelectedNetwork: "selected_network",
  setWellID: "well_id",
  setScrollTime: "scrollTime",
  setPlaybackLastHours: "playback_last_hours",
  setDownSamplePlayback: "down_sample_playback",
  setAvailablePlaybackDataDuration: "availablePlaybackDataDuration",
  setCloudPlaybackAvailable: "cloudPlaybackAvailable",
  setAddOnPresent: "addOnPresent",
  setMemOptActive: "memOptActive",
  setZoomFactor: "zoom_factor",
  setCurrentView: "currentView",
  setShowParamPanel: "showParamPanel",
  setBlockPositionMaxCal: "block_position_max_cal",
  setSlidFlag: "sliding__flag",
  setAppMode: "app_mode",
  setSendDataToCloud: "sendDataToCloud",
  setAppLogoBase64: "app_logo_base64",
  setClientLogoBase64: "client_logo_base64",
  setLoggerIP: "logger_ip",
  setAutostart: "autostart",
  setHasHydrated: "hasHydrated",
  setActiveCalcParams: "activeCalcParams",
  setSelectedUpdateTime: "selectedUpdateTime",
  setSelectedCOMPort: "selectedCOMPort",
  setSelectedBaudRate: "selectedBaudRate",
  setTransmissionID: "transmissionID",
  setCloudMQTTServer: "cloudMQTTServer",
  setCloudMQTTPort: "cloudMQTTPort",
  setCurrentScreen: "currentScreen",
  setUnitName: "unit_name",
  setLoggerIPAddress: "logger_ip_address",
  setFirstLaunch: "first_launch",
  setAppInterface: "app_interface",
} as const satisfies Record<string, keyof AppInfoData>;

export function createAppInfoStore() {
  return createPersistedStore({
    name: APP_INFO_STORAGE_KEY,
    defaults: APP_INFO_DEFAULTS,
    setters: SETTERS,
    // Set from every live record; writing only on change spares a full store write per record.
    onlyOnChange: { setBlockPositionMaxCal: "strict", setAppMode: "strict", setClientLogoBase64: "strict" },
  });
}

export const useAppInfoStore = createAppInfoStore();
