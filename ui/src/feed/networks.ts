// The transmission networks the viewer can receive on: the label shown, the `transmit_network` value and the
// `selected_network` type. Which endpoint each network reaches is an installation setting of the process. The
// table is networks.json, which the end-to-end tests also read to give every network an endpoint.
import table from "./networks.json";

export interface ReceiveNetwork {
  label: string;
  /** `transmit_network` */
  network: string;
  /** `selected_network` */
  type: "Ably" | "MQTT";
}

export const RECEIVE_NETWORKS = table as readonly ReceiveNetwork[];

/** The label shown for a `transmit_network` value; empty for one not in the table. */
export function networkLabel(network: unknown): string {
  return RECEIVE_NETWORKS.find((n) => n.network === network)?.label ?? "";
}

/** `{transmit_network, selected_network}` for a network value; an unknown value is taken as an MQTT network. */
export function networkFields(network: string): { transmit_network: string; selected_network: string } {
  const type = RECEIVE_NETWORKS.find((n) => n.network === network)?.type ?? "MQTT";
  return { transmit_network: network, selected_network: type };
}
