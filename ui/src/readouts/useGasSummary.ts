// Follows the gas summaries on "chrom_socket" (one per live record) and folds each into a readout's state.
import { useEffect, useState } from "react";
import { secondEndpoint } from "../host";
import type { GasSummary } from "./gasAnalysis";

export function useGasSummary<S>(start: S, update: (previous: S, gas: GasSummary, now: number) => S): S {
  const [state, setState] = useState(start);
  useEffect(() => {
    const channel = secondEndpoint("chrom_socket");
    const onMessage = (event: Event) => {
      const data = (event as MessageEvent).data as { data?: unknown } | null;
      const gas =
        data && typeof data.data === "object" && data.data !== null ? (data.data as GasSummary) : null;
      if (gas) setState((previous) => update(previous, gas, Date.now()));
    };
    channel.addEventListener("message", onMessage);
    return () => channel.removeEventListener("message", onMessage);
  }, [update]);
  return state;
}
