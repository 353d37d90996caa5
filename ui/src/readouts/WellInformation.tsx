// The well information block at the top of the right column: well and rig names, the target depth with the
// share drilled, and the stands in the hole. It also keeps the stores' well identity up to date from every
// record ("set_all_well_info" on `well_info_channel`) and takes single values and new target depths.
import { useEffect } from "react";
import { create } from "zustand";
import { secondEndpoint } from "../host";
import { useWellStore } from "../frame/wellStore";
import { useLiveValuesStore } from "../history/liveValuesStore";
import { readout } from "../charts/units";
import { percentCompleted, standsInHole, WELL_INFO_FIELDS } from "./wellInfoRules";
import "./readouts.css";

export interface WellInfoFigures {
  percentage: string;
  stands: string;
}

export const useWellInfoFigures = create<WellInfoFigures>()(() => ({ percentage: "0", stands: "0" }));

type AnyState = Record<string, unknown>;

function callSetter(store: { getState(): unknown }, setter: string, value: unknown, field?: string): void {
  const state = store.getState() as AnyState;
  // Every record repeats the well's identity; an unchanged value costs no store update and no storage write.
  if (field !== undefined && String(state[field]) === String(value)) return;
  const set = state[setter];
  if (typeof set === "function") (set as (v: unknown) => void)(value);
}

const SINGLE_VALUES: Record<string, [store: "well" | "live", setter: string]> = {
  set_hole_size: ["well", "setHoleSize"],
  set_bit_diameter: ["live", "setBitDiameter"],
  set_spud_date: ["well", "setSpudDate"],
};

const storeOf = (which: "well" | "live") => (which === "well" ? useWellStore : useLiveValuesStore);

/** Handles one `well_info_channel` message. */
export function handleWellInfoMessage(message: unknown): void {
  if (typeof message !== "object" || message === null) return;
  const m = message as AnyState;
  if (m.action === "set_all_well_info") {
    const record = m.data;
    if (typeof record !== "object" || record === null) return;
    const r = record as AnyState;
    // A field the record lacks keeps the stored value rather than becoming the text "undefined".
    for (const { field, store, setter } of WELL_INFO_FIELDS) {
      if (r[field] !== undefined && r[field] !== null) callSetter(storeOf(store), setter, r[field], field);
    }
    useWellInfoFigures.setState({
      percentage: percentCompleted(r.measured_depth, r.target_depth),
      stands: standsInHole(r.bit_depth),
    });
    return;
  }
  const single = typeof m.action === "string" ? SINGLE_VALUES[m.action] : undefined;
  if (single && Object.hasOwn(SINGLE_VALUES, m.action as string))
    callSetter(storeOf(single[0]), single[1], m.value);
}

/** Follows `well_info_channel` and `target_depth_channel`; the returned function stops. */
export function attachWellInformation(): () => void {
  const info = secondEndpoint("well_info_channel");
  const target = secondEndpoint("target_depth_channel");
  const onInfo = (event: MessageEvent) => handleWellInfoMessage(event.data);
  const onTarget = (event: MessageEvent) => {
    const m = event.data as AnyState | null;
    if (m && m.action === "target_depth" && m.target_depth !== undefined && m.target_depth !== null) {
      useWellStore.getState().setTargetDepth(m.target_depth);
    }
  };
  info.addEventListener("message", onInfo);
  target.addEventListener("message", onTarget);
  return () => {
    info.removeEventListener("message", onInfo);
    target.removeEventListener("message", onTarget);
  };
}

function Row({ label, value }: { label: string; value: string }) {
  return (
    <div className="well-info-row">
      <span className="well-info-label">• {label}</span>
      <span className="well-info-value">{value}</span>
    </div>
  );
}

export function WellInformation() {
  const wellName = useWellStore((s) => s.well_name);
  const field = useWellStore((s) => s.field_location);
  const operator = useWellStore((s) => s.client_operator);
  const rig = useWellStore((s) => s.rig_name);
  const targetDepth = useWellStore((s) => s.target_depth);
  const unitSystem = useLiveValuesStore((s) => s.current_unit);
  const percentage = useWellInfoFigures((s) => s.percentage);
  const stands = useWellInfoFigures((s) => s.stands);
  useEffect(() => attachWellInformation(), []);
  const target = readout(targetDepth, "measured_depth", String(unitSystem));
  return (
    <section className="well-info" data-readouts="well-info">
      <h3 className="well-info-title">Well/Rig Information</h3>
      <Row label="Well Name:" value={String(wellName ?? "")} />
      <Row label="Field Loc:" value={String(field ?? "")} />
      <Row label="Operator:" value={String(operator ?? "")} />
      <Row label="Rig Name:" value={String(rig ?? "")} />
      <Row
        label="Target Depth:"
        value={`${String(target.value)}\u00a0\u00a0${target.unit} (${percentage}% completed)`}
      />
      <Row label="Stnd(s) In Hole #:" value={stands} />
    </section>
  );
}
