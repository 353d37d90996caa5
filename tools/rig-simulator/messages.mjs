// The non-record messages a rig's logger publishes, and the topic names under korvane/<tx>/.
import { randomBytes } from 'node:crypto';
import { DEFAULT_ALIASES } from './tables.mjs';

export function topics(tx) {
  const base = `korvane/${tx}`;
  return {
    welldata: `${base}/welldata`,
    config: `${base}/config`,
    commentAdd: `${base}/comment/add`,
    commentDelete: `${base}/comment/delete`,
    allowedUsers: `${base}/users/remote/allowedusers`,
    disconnectAll: `${base}/users/remote/disconnectall`,
    loggerStatus: `${base}/logger/status`,
    presence: `${base}/users/connected/user`,
    online: `korvane/online/${tx}/+`,
  };
}

export const envelope = (action, data) => (data === undefined ? { action } : { action, data });

// 24 hexadecimal digits, the form of the logger's document ids.
export const newId = () => randomBytes(12).toString('hex');

export const GAUGE_CONFIG = {
  block_velocity_gauge_min: 0,
  block_velocity_gauge_max: 1000,
  pump_1_rate_gauge_min: 0,
  pump_1_rate_gauge_max: 150,
  pump_2_rate_gauge_min: 0,
  pump_2_rate_gauge_max: 150,
  pump_3_rate_gauge_min: 0,
  pump_3_rate_gauge_max: 150,
  pump_4_rate_gauge_min: 0,
  pump_4_rate_gauge_max: 150,
  pump_pressure_gauge_min: 0,
  pump_pressure_gauge_max: 5000,
  weight_on_bit_gauge_min: 0,
  weight_on_bit_gauge_max: 50,
  hookload_gauge_min: 0,
  hookload_gauge_max: 500,
  rotary_rpm_gauge_min: 0,
  rotary_rpm_gauge_max: 200,
  mud_temperature_out_gauge_min: 0,
  mud_temperature_out_gauge_max: 300,
};

// Unit entries as a rig's logger sends them, with English-to-Metric factors (kdn: kilodecanewton).
const U = (english_unit, metric_unit, conversion_factor) => ({ english_unit, metric_unit, conversion_factor });
export const UNITS = {
  measured_depth: U('ft', 'm', 0.3048),
  vertical_depth: U('ft', 'm', 0.3048),
  bit_depth: U('ft', 'm', 0.3048),
  sample_depth: U('ft', 'm', 0.3048),
  block_position: U('ft', 'm', 0.3048),
  instant_rop: U('ft/hr', 'm/hr', 0.3048),
  average_rop: U('ft/hr', 'm/hr', 0.3048),
  hook_load: U('klb', 'kdn', 0.4448222),
  weight_on_bit: U('klb', 'kdn', 0.4448222),
  pump_pressure: U('psi', 'kpa', 6.894757),
  standpipe_pressure: U('psi', 'kpa', 6.894757),
  mud_density_in: U('ppg', 'g/cc', 0.119826),
  mud_density_out: U('ppg', 'g/cc', 0.119826),
  active_pit_volume: U('bbls', 'm³', 0.158987),
  total_pit_volume: U('bbls', 'm³', 0.158987),
  flow_in_annulus: U('gpm', 'lpm', 3.785412),
  total_gas: U('units', 'units', 1),
};

export function configMessage(aliasOverrides = {}) {
  return { data: { gauge_config: GAUGE_CONFIG, units: UNITS, aliases: { ...DEFAULT_ALIASES, ...aliasOverrides } } };
}

// entries: [{ email, is_blocked }]
export const allowedUsersMessage = (entries) => ({ data: entries });

const COMMENT_COLOURS = ['#FFD54F', '#81D4FA', '#A5D6A7', '#FFAB91', '#CE93D8'];
const CHART_PICKS = [
  ['hook-load', 'pump-pressure', 'instant-rop', 'total-gas-sensor-1', 'weight-on-bit', 'active-pit-volume'],
  ['hole-depth', 'bit-depth', 'block-position', 'rotary-rpm', 'top-drive-torque', 'flow-in-annulus'],
];

export function commentMessage(record, n, rand = Math.random) {
  const texts = [
    `Connection at ${record.measured_depth} ft, ${record.number_connections} connections so far`,
    `Gas show: total gas ${record.total_gas_sensor_1} ${record.total_gas_unit}, C1/C2 ${record.c1_to_c2_1}`,
    `Sample at lag depth ${record.sample_depth} ft: shale with traces of sandstone`,
    `Flow check: no flow. Mud weight in ${record.mud_density_in} ppg`,
    `Survey: inclination ${record.angle_of_deviation} deg at ${record.bit_depth} ft`,
  ];
  const data = {
    _id: newId(),
    well_id: record.well_id,
    comment: texts[n % texts.length],
    time: new Date(typeof record.timestamp === 'number' ? record.timestamp : Date.parse(record.timestamp)).toISOString(),
    measured_depth: record.measured_depth,
    bgcolor: COMMENT_COLOURS[n % COMMENT_COLOURS.length],
  };
  // Some comments carry the logger's chart selections, others none (the viewer stores "").
  if (n % 2 === 0) {
    const picks = CHART_PICKS[Math.floor(rand() * CHART_PICKS.length)];
    ['One', 'Two', 'Three', 'Four', 'Five', 'Six'].forEach((w, i) => {
      data[`chartThreeSelect${w}Selected`] = picks[i];
    });
  }
  return envelope('annotation_added', data);
}

export const commentDeleteMessage = (id) => envelope('annotation_deleted', id);
