import { createPersistedStore, pascalCase, type Setter } from "../frame/persistedStore";
import { ALARM_LIMIT_DEFAULTS, ALARM_PARAMETERS } from "./alarmTable";

export const ALARM_STORAGE_KEY = "alarm-min-max-storage";

export type AlarmData = Record<`${string}_enabled`, boolean> &
  Record<`${string}_min_alarm` | `${string}_max_alarm`, number> & {
    selectedVoice: string;
    alarm_type: string;
    alarm_is_silent: boolean;
  };

export function alarmSetterNames(parameter: string) {
  const stem = pascalCase(parameter);
  return { enabled: `set${stem}Enabled`, min: `set${stem}MinAlarm`, max: `set${stem}MaxAlarm` } as const;
}

export const ALARM_DEFAULTS = {
  selectedVoice: "Microsoft David - English (United States)",
  alarm_type: "voice",
  alarm_is_silent: true,
  ...Object.fromEntries(
    ALARM_PARAMETERS.flatMap((p) => [
      [`${p}_enabled`, ALARM_LIMIT_DEFAULTS.enabled],
      [`${p}_min_alarm`, ALARM_LIMIT_DEFAULTS.min],
      [`${p}_max_alarm`, ALARM_LIMIT_DEFAULTS.max],
    ]),
  ),
} as AlarmData;

const SETTERS = {
  setSelectedVoice: "selectedVoice",
  setAlarmType: "alarm_type",
  toggleAlarm: "alarm_is_silent",
  ...Object.fromEntries(
    ALARM_PARAMETERS.flatMap((p) => {
      const names = alarmSetterNames(p);
      return [
        [names.enabled, `${p}_enabled`],
        [names.min, `${p}_min_alarm`],
        [names.max, `${p}_max_alarm`],
      ];
    }),
  ),
} as Record<`set${string}` | "toggleAlarm", keyof AlarmData>;

export type AlarmState = AlarmData & Record<`set${string}`, Setter> & { toggleAlarm: Setter };

export function createAlarmStore() {
  return createPersistedStore({ name: ALARM_STORAGE_KEY, defaults: ALARM_DEFAULTS, setters: SETTERS });
}

export const useAlarmStore = createAlarmStore();
