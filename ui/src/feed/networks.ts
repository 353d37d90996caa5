// The transmission networks the viewer can receive on: the label shown, the `transmit_network` value and the
// `selected_network` type. Which endpoint each network reaches is an installation setting of the process.
export interface ReceiveNetwork {
  label: string;
  /** `transmit_network` */
  network: string;
  /** `selected_network` */
  type: "Ably" | "MQTT";
}

export const RECEIVE_NETWORKS: readonly ReceiveNetwork[] = [
  { label: "VidevOzirudir", network: "videvozirudir", type: "Ably" },
  { label: "TestNet #1", network: "Eclipse", type: "MQTT" },
  { label: "TestNet #2", network: "Mosquitto", type: "MQTT" },
  { label: "Vantore #1", network: "Vantore #1", type: "MQTT" },
  { label: "Vantore #2", network: "Vantore #2", type: "MQTT" },
  { label: "Sembrin Data Center", network: "Sembrin", type: "MQTT" },
  { label: "Pelmar Data Center", network: "Pelmar", type: "MQTT" },
  { label: "Drovath Data Center", network: "Drovath", type: "MQTT" },
  { label: "Kelstraven Data Center", network: "Kelstraven", type: "MQTT" },
];

/** The label shown for a `transmit_network` value; empty for one not in the table. */
export function networkLabel(network: unknown): string {
  return RECEIVE_NETWORKS.find((n) => n.network === network)?.label ?? "";
}

/** `{transmit_network, selected_network}` for a network value; an unknown value is taken as an MQTT network. */
export function networkFields(network: string): { transmit_network: string; selected_network: string } {
  const type = RECEIVE_NETWORKS.find((n) => n.network === network)?.type ?? "MQTT";
  return { transmit_network: network, selected_network: type };
}
