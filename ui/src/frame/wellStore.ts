import { createPersistedStore } from "./persistedStore";

export const WELL_STORAGE_KEY = "well-info-storage";

export const WELL_DEFAULTS = {
  well_id: "demo",
  well_name: "Demo Well 1",
  client_operator: "Demo Operator",
  rig_name: "Demo Rig",
  field_location: "Demo Field",
  spud_date: "01/01/2024",
  hole_size: '12 1/4"',
  target_depth: 12_000,
  database: "DEMO_DATABASE",
  active_pit_array: [] as unknown[],
  is_trip_tank_2_active: true,
  selectedPersonnel: "CompanyMan",
  well_info_status: "view",
  adt_name: "demo",
  company_id: "demo",
  rig_id: "demo",
  mud_logging_unit_id: "demo",
};

export type WellData = typeof WELL_DEFAULTS;

const SETTERS = {
  setWellID: "well_id",
  setWellName: "well_name",
  setClientOperator: "client_operator",
  setRigName: "rig_name",
  setFieldLocation: "field_location",
  setSpudDate: "spud_date",
  setHoleSize: "hole_size",
  setTargetDepth: "target_depth",
  setDatabase: "database",
  setStoreActivePitArray: "active_pit_array",
  setIsTripTank2Active: "is_trip_tank_2_active",
  setSelectedPersonnel: "selectedPersonnel",
  setWellInfoStatus: "well_info_status",
  setAdtName: "adt_name",
  setCompanyId: "company_id",
  setRigId: "rig_id",
  setMudLoggingUnitId: "mud_logging_unit_id",
} as const satisfies Record<string, keyof WellData>;

export function createWellStore() {
  return createPersistedStore({
    name: WELL_STORAGE_KEY,
    defaults: WELL_DEFAULTS,
    setters: SETTERS,
    onlyOnChange: {
      setCompanyId: "strict",
      setRigId: "strict",
      setMudLoggingUnitId: "strict",
      setTargetDepth: "numeric",
    },
  });
}

export const useWellStore = createWellStore();
