// A drilling rig's sensors, stepped in simulated time: drilling a stand, then a connection
// (pick up off bottom, pumps off, in slips, block up, out of slips, pumps on, back to bottom),
// with mud pits, pumps, lag and chromatograph gas peaks whose light-gas ratios cross the oil and gas bands.
import { deflateSync, crc32 } from 'node:zlib';
import { STORED_FIELDS } from './tables.mjs';

export const NULL_VALUE = -999.25;

export const ACTIVITY_NAMES = [
  'Undefined', 'Rig Up and Tear Down', 'Drilling', 'Connection (Drilling)', 'Reaming', 'Hole Opening', 'Coring',
  'Condition and/or Circulate Mud', 'Tripping In', 'Tripping Out', 'Lubricate Rig', 'Rig Repair',
  'Cut/Slip Drill Line', 'Deviation Survey', 'Wireline Logs', 'Run Casing', 'Cementing', 'Plug Back',
  'Squeeze Cementing', 'Wait On Cement', 'Drill Cement and/or Float Equipment', 'Nipple Up / Nipple Down BOP Stack',
  'Test BOP', 'Drill Stem Test', 'Fishing', 'Directional Work', 'Well Control', 'Stuck Pipe', 'Wait On Weather',
  'Subsea', 'Flow Check', 'Pressure Integrity Test', 'Lost Circulation', 'Short Trip In', 'Short Trip Out',
];

// Small deterministic PRNG so a seed reproduces a run.
export function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const round = (v, d = 2) => Math.round(v * 10 ** d) / 10 ** d;

// Chromatograph compositions in ppm. Background is dry gas (ratios above every band);
// the two peak shapes put C1/C2, C1/C3, C1/C4 inside the oil band and the gas band respectively.
const BACKGROUND = { c1: 3000, c2: 50, c3: 15, ic4: 2, nc4: 4, ic5: 1, nc5: 1, neo: 0.2 };
const OIL_PEAK = { c1: 12000, c2: 1900, c3: 1250, ic4: 300, nc4: 575, ic5: 160, nc5: 190, neo: 12 };
const GAS_PEAK = { c1: 60000, c2: 3000, c3: 1100, ic4: 180, nc4: 280, ic5: 60, nc5: 70, neo: 5 };

// A tiny two-colour PNG, so logos are real images carried as Base64 text.
function pngBase64(w, h, rgbTop, rgbBottom) {
  const rows = [];
  for (let y = 0; y < h; y++) {
    const c = y < h / 2 ? rgbTop : rgbBottom;
    const row = Buffer.alloc(1 + w * 3);
    for (let x = 0; x < w; x++) row.set(c, 1 + x * 3);
    rows.push(row);
  }
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const td = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(td) >>> 0);
    return Buffer.concat([len, td, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]).toString('base64');
}

export const DEFAULT_IDENTITY = {
  well_id: '6752f0c4a1b2c3d4e5f60718',
  well_name: 'Farnook Demo-1',
  company_id: 'c-0042',
  company_name: 'Tessaly Mudlogging Services',
  client_operator: 'Northgate Energy',
  rig_name: 'Korvane Rig 7',
  field_location: 'Halvard Field, Block 12',
  database: 'farnook_demo_well',
};

export class RigModel {
  constructor(options = {}) {
    this.rand = mulberry32(options.seed ?? 1);
    this.identity = { ...DEFAULT_IDENTITY, ...(options.identity ?? {}) };
    this.mongoUri = options.mongoUri ?? '';
    this.cloud = options.cloud ?? false;
    this.timestampForm = options.timestampForm ?? 'iso';
    this.t = options.startMs ?? Date.now();
    this.rop = options.rop ?? 90; // ft/hr, mean while on bottom
    this.standLength = options.standLength ?? 93;
    this.connectionSeconds = options.connectionSeconds ?? 180;
    this.gasPeakEvery = options.gasPeakSeconds ?? 600; // s of simulated time between peak starts
    this.gasPeakLength = options.gasPeakLength ?? 120; // s
    this.targetDepth = options.targetDepth ?? 12000;
    this.blockHeightMax = 110;
    this.stringWeight = 185; // klb, hanging off bottom
    this.blockWeight = 45; // klb, in slips
    this.md = options.startDepth ?? 8450;
    this.bitDepth = this.md;
    this.tvd = this.md * 0.97;
    this.stand = 0; // ft drilled into the current stand
    this.phase = 'drilling';
    this.phaseTime = 0;
    this.connections = 0;
    this.connectionTimes = [];
    this.pumpStrokes = [0, 0, 0, 0];
    this.rates = [0, 0, 0, 0];
    this.totalRevs = 0;
    this.bitRun = 0;
    this.depthHistory = []; // [t, md] for lag depth
    this.startT = this.t;
    this.startDepth = this.md;
    this.pits = [320, 310, 295, 180, 160, 140];
    this.tripTanks = [42, 31];
    this.activePitBaseline = this.pits[0] + this.pits[1] + this.pits[2];
    this.gasClock = this.gasPeakEvery / 2;
    this.peakIndex = 0;
    this.lastRun = this.t;
    this.inSlipsSince = null;
    this.offBottomSince = null;
    this.onBottomSince = this.t;
    this.logos = {
      client: pngBase64(32, 32, [10, 60, 120], [240, 240, 240]),
      app: pngBase64(32, 32, [200, 40, 40], [20, 20, 20]),
    };
  }

  noise(scale) {
    return (this.rand() - 0.5) * 2 * scale;
  }

  // Advances the rig by dt seconds and returns the well record for the new instant.
  step(dtSeconds) {
    const dt = dtSeconds;
    this.t += dt * 1000;
    this.phaseTime += dt;
    const c = this.connectionSeconds;

    // Phase machine. Connection sub-steps are fractions of the connection time.
    let onBottom = false;
    let pumpFactor = 1;
    let rotating = true;
    let inSlips = false;
    let blockTarget = null;
    if (this.phase === 'drilling') {
      const rop = Math.max(5, this.rop * (1 + this.noise(0.35)));
      const dd = (rop / 3600) * dt;
      this.md += dd;
      this.stand += dd;
      this.bitRun += dd;
      this.bitDepth = this.md;
      this.instantRop = rop;
      onBottom = true;
      if (this.stand >= this.standLength) {
        this.phase = 'connection';
        this.phaseTime = 0;
        this.offBottomSince = this.t;
        this.connStart = this.t;
      }
    } else {
      const f = this.phaseTime / c;
      this.instantRop = 0;
      if (f < 0.1) {
        // pick up off bottom, still circulating
        this.bitDepth = this.md - 5 * (f / 0.1);
      } else if (f < 0.2) {
        pumpFactor = 1 - (f - 0.1) / 0.1;
        rotating = false;
        this.bitDepth = this.md - 5;
      } else if (f < 0.75) {
        pumpFactor = 0;
        rotating = false;
        inSlips = true;
        // block travels up with an empty elevator to pick up the next stand
        blockTarget = 8 + (this.blockHeightMax - 18) * Math.min(1, (f - 0.2) / 0.45);
        this.bitDepth = this.md - 5;
        if (this.inSlipsSince === null) this.inSlipsSince = this.t;
      } else if (f < 0.85) {
        pumpFactor = (f - 0.75) / 0.1;
        rotating = false;
        this.bitDepth = this.md - 5;
      } else if (f < 1) {
        this.bitDepth = this.md - 5 * (1 - (f - 0.85) / 0.15);
      } else {
        this.phase = 'drilling';
        this.phaseTime = 0;
        this.stand = 0;
        this.connections += 1;
        this.connectionTimes.push((this.t - this.connStart) / 1000);
        this.inSlipsSince = null;
        this.offBottomSince = null;
        this.onBottomSince = this.t;
        this.bitDepth = this.md;
        onBottom = true;
      }
    }
    if (!inSlips) this.inSlipsSince = null;
    this.tvd = 0.97 * this.md;

    // Block position: falls as the stand is drilled down, rises while in slips.
    if (blockTarget !== null) this.blockPosition = blockTarget;
    else if (this.phase === 'drilling') {
      this.blockPosition = Math.max(3, this.blockHeightMax - 15 - (this.stand / this.standLength) * (this.blockHeightMax - 20));
    } // otherwise the block holds where it is

    // Pumps and strokes.
    const baseRates = [112, 110, 64, 0];
    for (let i = 0; i < 4; i++) {
      this.rates[i] = baseRates[i] === 0 ? 0 : Math.max(0, baseRates[i] * pumpFactor + this.noise(pumpFactor * 1.2));
      this.pumpStrokes[i] += (this.rates[i] * dt) / 60;
    }
    const totalSpm = this.rates[0] + this.rates[1] + this.rates[2] + this.rates[3];
    const flowIn = totalSpm * 4.15; // gal/stroke for a 6.5" x 12" triplex at 97%
    const pumpPressure = totalSpm > 1 ? 3150 * (totalSpm / 286) ** 1.8 + this.noise(25) : Math.max(0, this.noise(3));

    // Mechanics.
    const wob = onBottom ? 18 + this.noise(4) : 0;
    const hookLoad = inSlips ? this.blockWeight + this.noise(1) : this.stringWeight + (this.md - 8450) * 0.018 - wob + this.noise(1.5);
    const rpm = rotating && pumpFactor > 0.5 ? 120 + this.noise(4) : 0;
    const torque = rpm > 0 ? (onBottom ? 360 : 190) + this.noise(25) : 0;
    this.totalRevs += (rpm * dt) / 60;

    // Lag: hole depth one lag time ago.
    this.depthHistory.push([this.t, this.md]);
    const lagMinutes = 28 + (this.md - 8450) * 0.002;
    const lagCut = this.t - lagMinutes * 60000;
    while (this.depthHistory.length > 2 && this.depthHistory[1][0] <= lagCut) this.depthHistory.shift();
    // Before the run started the rig is taken to have been drilling at the mean rate.
    const sampleDepth =
      this.depthHistory[0][0] <= lagCut
        ? this.depthHistory[0][1]
        : this.startDepth - (this.rop * (this.startT - lagCut)) / 3600000;

    // Pits: drilling takes hole volume from the active system, pumps off lets the string drain back.
    const holeBblPerFt = (8.5 * 8.5) / 1029.4;
    const activeDelta = onBottom ? -holeBblPerFt * ((this.instantRop / 3600) * dt) : pumpFactor < 0.5 ? 0.012 * dt : -0.008 * dt;
    for (let i = 0; i < 3; i++) this.pits[i] = Math.max(0, this.pits[i] + activeDelta / 3 + this.noise(0.05));
    const activePitVolume = this.pits[0] + this.pits[1] + this.pits[2];
    this.tripTanks[0] = Math.max(0, this.tripTanks[0] + this.noise(0.03));

    // Gas: background plus a peak every gasPeakEvery seconds, alternating oil-like and gas-like.
    this.gasClock += dt;
    let shape = 0;
    let peak = OIL_PEAK;
    if (this.gasClock >= this.gasPeakEvery) {
      this.gasClock -= this.gasPeakEvery;
      this.peakIndex += 1;
    }
    if (this.peakIndex > 0 && this.gasClock < this.gasPeakLength) {
      const x = this.gasClock / this.gasPeakLength;
      shape = Math.sin(Math.PI * x) ** 2;
      peak = this.peakIndex % 2 === 1 ? OIL_PEAK : GAS_PEAK;
    }
    const gas = {};
    for (const k of Object.keys(BACKGROUND)) {
      gas[k] = Math.max(0, BACKGROUND[k] * (1 + this.noise(0.05)) + peak[k] * shape);
    }
    const sum = gas.c1 + gas.c2 + gas.c3 + gas.ic4 + gas.nc4 + gas.ic5 + gas.nc5;
    const c4 = gas.ic4 + gas.nc4;
    const c5 = gas.ic5 + gas.nc5;
    const heavy = gas.c3 + c4 + c5;
    const totalGasUnits = sum / 200 + 2 + this.noise(0.3); // 1 unit = 200 ppm methane equivalent
    if (this.t - this.lastRun >= 60000) this.lastRun = this.t;

    const activity = this.phase === 'drilling' ? 2 : 3;
    const hours = (ms) => (ms === null ? 0 : round((this.t - ms) / 3600000, 3));
    const conn = this.connectionTimes;
    const mudIn = 10.2;
    const mudOut = 10.24 + (shape > 0.3 ? -0.04 * shape : 0) + this.noise(0.01);
    const hydro = 0.052 * mudIn * this.tvd;
    const ecd = mudIn + (pumpFactor > 0 ? 0.45 * pumpFactor : 0);

    const record = {
      ...this.identity,
      timestamp: this.timestampForm === 'ms' ? this.t : new Date(this.t).toISOString(),
      enableCloudStorage: this.cloud,
      send_data_to_cloud: this.cloud,
      ...(this.mongoUri ? { mongo_cloud_uri: this.mongoUri } : {}),
      app_mode: 'Simulation',
      cpu_usage: round(18 + this.noise(8), 1),
      client_logo_base64: this.logos.client,
      app_logo_base64: this.logos.app,
      current_shift: new Date(this.t).getUTCHours() >= 6 && new Date(this.t).getUTCHours() < 18 ? 'Day (06:00-18:00)' : 'Night (18:00-06:00)',
      shift_team: [
        { name: 'A. Okonkwo', position: 'ADT' },
        { name: 'M. Lindqvist', position: 'Logger' },
        { name: 'R. Haddad', position: 'Logger' },
        { name: 'J. Moreau', position: 'Sample Catcher' },
        { name: 'S. Varga', position: 'Software Engineer' },
      ],
      connected_remote_clients: [],
      last_run_time: new Date(this.lastRun).toISOString(),
      spud_date: '2026-11-02',
      hole_size: '8.5',
      bit_diameter: 8.5,
      casing_shoe_depth: 7980,
      pdc_bit: 1,
      target_depth: this.targetDepth,
      percentage_drilled: round((this.md / this.targetDepth) * 100, 1),
      rig_activity: activity,
      rig_activity_text: ACTIVITY_NAMES[activity],
      sliding_flag: '0',
      in_slips: inSlips,
      off_bottom: !onBottom,
      in_slips_time: hours(this.inSlipsSince),
      on_bottom_time: onBottom ? hours(this.onBottomSince) : 0,
      off_bottom_time: onBottom ? 0 : hours(this.offBottomSince),
      bottoms_up_time: round(lagMinutes + 6, 1),
      block_height_max: this.blockHeightMax,
      total_gas_unit: 'units',
      active_pit_array: ['pit_1_volume', 'pit_2_volume', 'pit_3_volume'],
      trip_tank_2_in_use: true,

      measured_depth: round(this.md, 2),
      vertical_depth: round(this.tvd, 2),
      bit_depth: round(this.bitDepth, 2),
      sample_depth: round(sampleDepth, 2),
      vertical_sample_depth: round(sampleDepth * 0.97, 2),
      sample_annulus: round(sampleDepth, 2),
      lithology_sample_depth: round(sampleDepth, 2),
      angle_of_deviation: round(14.2 + this.noise(0.05), 2),
      block_position: round(this.blockPosition, 2),
      block_velocity: round(this.phase === 'drilling' ? -this.instantRop / 60 : inSlips ? 1.5 : 0, 2),
      instant_rop: round(this.instantRop, 1),
      average_rop: round(this.rop, 1),
      d_exponent: round(onBottom ? 1.45 + this.noise(0.08) : 0, 3),
      hook_load: round(hookLoad, 1),
      maximum_hookload: round(this.stringWeight + 25, 1),
      differential_hookload: round(wob, 1),
      weight_on_bit: round(wob, 1),
      rotary_rpm: round(rpm, 1),
      rpm_rotary_table: 0,
      rpm_top_drive: round(rpm, 1),
      bit_rpm: round(rpm, 1),
      rotary_torque: round(torque, 1),
      rotary_torque_force: round(torque * 0.9, 1),
      torque_force_rotary_table: 0,
      top_drive_torque: round(torque, 1),
      top_drive_torque_force: round(torque * 0.9, 1),
      total_bit_revolutions: Math.round(this.totalRevs),
      bit_run_distance: round(this.bitRun, 1),
      mechanical_specific_energy: round(onBottom ? 32 + this.noise(4) : 0, 1),
      formation_porosity: round(0.14 + this.noise(0.03), 3),
      pore_pressure: round(9.1 + this.noise(0.05), 2),
      gamma_ray_mwd: round(75 + 40 * Math.sin(this.md / 37) + this.noise(5), 1),
      resistivity_mwd: round(4 + 2 * Math.cos(this.md / 51) + shape * 12, 2),
      shale_density: round(2.45 + this.noise(0.02), 2),
      washout: 0,
      delta_lag: 0,
      lag_time: round(lagMinutes / 60, 3),
      lag_strokes: Math.round(lagMinutes * 286),
      connection_time: this.phase === 'connection' ? round(this.phaseTime, 0) : 0,
      average_connection_time: conn.length ? round(conn.reduce((a, b) => a + b, 0) / conn.length, 0) : 0,
      maximum_connection_time: conn.length ? round(Math.max(...conn), 0) : 0,
      number_connections: this.connections,

      mud_density_in: mudIn,
      mud_density_out: round(mudOut, 2),
      mud_temperature_in: round(96 + this.noise(0.4), 1),
      mud_temperature_out_sensor_1: round(112 + (this.md - 8000) * 0.004 + this.noise(0.4), 1),
      mud_temperature_out_sensor_2: round(111.5 + (this.md - 8000) * 0.004 + this.noise(0.4), 1),
      delta_temperature_1: round(16 + this.noise(0.3), 1),
      delta_temperature_2: round(15.5 + this.noise(0.3), 1),
      temperature_gradient_1: round(1.6 + this.noise(0.05), 2),
      temperature_gradient_2: round(1.55 + this.noise(0.05), 2),
      mud_chlorides_in: 32000,
      mud_chlorides_out: round(32400 + this.noise(150), 0),
      plastic_viscosity: 22,
      yield_point: 14,
      hydrostatic_pressure: round(hydro, 0),
      ecd_at_bit: round(ecd, 2),
      ecd_at_casing_shoe: round(ecd - 0.05, 2),
      ecd_bit_wits: round(ecd, 2),
      ecd_pwd_wits: NULL_VALUE,
      ecd_shoe_wits: round(ecd - 0.05, 2),
      ecd_td_wits: NULL_VALUE,
      pump_pressure: round(pumpPressure, 0),
      standpipe_pressure: round(pumpPressure * 0.98, 0),
      bit_circulating_pressure: round(hydro + pumpPressure * 0.35, 0),
      casing_circulating_pressure: round(pumpPressure * 0.05, 0),
      pressure_loss_surface: round(pumpPressure * 0.04, 0),
      pressure_loss_pipe: round(pumpPressure * 0.45, 0),
      pressure_loss_casing: round(pumpPressure * 0.06, 0),
      pressure_loss_open_hole: round(pumpPressure * 0.1, 0),
      pressure_loss_total: round(pumpPressure, 0),
      casing_pressure: 0,
      choke_line_pressure: 0,
      kill_line_pressure: 0,
      velocity_at_collars: round(flowIn / 135, 2),
      critical_velocity: round(flowIn > 0 ? 410 : 0, 0),
      bit_hydraulic_horsepower: round((pumpPressure * 0.35 * flowIn) / 1714, 1),
      pump_hydraulic_horsepower: round((pumpPressure * flowIn) / 1714, 1),
      bit_hydraulic_hp_per_square_inch: round((pumpPressure * 0.35 * flowIn) / 1714 / 56.7, 2),
      bit_impact_force: round(flowIn * 0.9, 0),

      pump_1_rate: round(this.rates[0], 1),
      pump_2_rate: round(this.rates[1], 1),
      pump_3_rate: round(this.rates[2], 1),
      pump_4_rate: round(this.rates[3], 1),
      pump_1_strokes: Math.round(this.pumpStrokes[0]),
      pump_2_strokes: Math.round(this.pumpStrokes[1]),
      pump_3_strokes: Math.round(this.pumpStrokes[2]),
      pump_4_strokes: Math.round(this.pumpStrokes[3]),
      total_spm_annulus: round(totalSpm, 1),
      total_spm_riser: 0,
      total_strokes_annulus: Math.round(this.pumpStrokes.reduce((a, b) => a + b, 0)),
      total_strokes_riser: 0,
      stroke_sum: Math.round(this.pumpStrokes.reduce((a, b) => a + b, 0)),
      flow_in_annulus: round(flowIn, 0),
      flow_in_riser: 0,
      return_flow: round(pumpFactor > 0 ? 48 * pumpFactor + this.noise(1.5) : 0, 1),
      bottoms_up_volume: round(this.md * 0.048, 1),
      bottoms_up_strokes: Math.round((this.md * 0.048) / 0.0988),
      surface_to_bit_volume: round(this.md * 0.0178, 1),
      surface_to_bit_strokes: Math.round((this.md * 0.0178) / 0.0988),
      surface_to_bit_time: round(totalSpm > 1 ? (this.md * 0.0178) / 0.0988 / totalSpm : 0, 1),
      annular_volume: round(this.md * 0.048, 1),
      string_volume: round(this.md * 0.0178, 1),
      string_length: round(this.bitDepth, 1),
      pipe_volume: round(this.md * 0.0178, 1),
      pipe_displacement: round(this.md * 0.0076, 1),

      trip_tank_1_volume: round(this.tripTanks[0], 2),
      trip_tank_2_volume: round(this.tripTanks[1], 2),
      trip_tank_deviation: round(this.tripTanks[0] - 42, 2),
      active_pit_volume: round(activePitVolume, 2),
      active_pit_deviation: round(activePitVolume - this.activePitBaseline, 2),
      total_pit_volume: round(this.pits.reduce((a, b) => a + b, 0), 2),
      total_pit_deviation: round(activePitVolume - this.activePitBaseline, 2),

      total_gas_sensor_1: round(totalGasUnits, 2),
      total_gas_sensor_2: round(totalGasUnits * 0.96, 2),
      total_gas: round(totalGasUnits, 2),
      total_gas_cal: round(totalGasUnits, 2),
      gas_attenuation: 1,
      methane_1: round(gas.c1, 1),
      ethane_1: round(gas.c2, 1),
      propane_1: round(gas.c3, 1),
      iso_butane_1: round(gas.ic4, 1),
      normal_butane_1: round(gas.nc4, 1),
      iso_pentane_1: round(gas.ic5, 1),
      normal_pentane_1: round(gas.nc5, 1),
      neo_pentane_1: round(gas.neo, 2),
      neo_pentane: round(gas.neo, 2),
      hexane_1: 0,
      heptane_1: 0,
      octane_1: 0,
      c1_to_c2_1: round(gas.c1 / gas.c2, 2),
      c1_to_c3_1: round(gas.c1 / gas.c3, 2),
      c1_to_c4_1: round(gas.c1 / c4, 2),
      c1_to_c5_1: round(gas.c1 / c5, 2),
      c1_to_ic4_1: round(gas.c1 / gas.ic4, 2),
      c1_to_nc4_1: round(gas.c1 / gas.nc4, 2),
      methane_to_ethane_ratio_1: round(gas.c1 / gas.c2, 2),
      methane_to_propane_ratio_1: round(gas.c1 / gas.c3, 2),
      methane_to_butane_ratio_1: round(gas.c1 / c4, 2),
      methane_to_pentane_ratio_1: round(gas.c1 / c5, 2),
      c2_to_total: round(gas.c2 / sum, 4),
      c3_to_total: round(gas.c3 / sum, 4),
      ic4_to_total: round(gas.ic4 / sum, 4),
      wetness_wh: round(((sum - gas.c1) / sum) * 100, 2),
      gas_wetness_ratio_1: round(((sum - gas.c1) / sum) * 100, 2),
      balance_bh: round((gas.c1 + gas.c2) / heavy, 2),
      light_to_heavy_ratio_1: round((gas.c1 + gas.c2) / heavy, 2),
      character_ch: round((c4 + c5) / gas.c3, 2),
      oil_character_qualifier_1: round((c4 + c5) / gas.c3, 2),
      carbon_dioxide: round(400 + this.noise(30), 0),
      hydrogen_sulfide: 0,

      shale: 60,
      sandstone: shape > 0.2 ? 35 : 25,
      limestone: shape > 0.2 ? 5 : 15,
      interpretive_lithology: 1,
    };
    for (let i = 4; i <= 6; i++) record[`pit_${i}_volume`] = round(this.pits[i - 1], 2);
    for (let i = 1; i <= 3; i++) record[`pit_${i}_volume`] = round(this.pits[i - 1], 2);
    for (let i = 7; i <= 20; i++) record[`pit_${i}_volume`] = NULL_VALUE;
    for (let i = 1; i <= 20; i++) {
      record[`pit_${i}_temperature`] = i <= 6 ? round(98 + i + this.noise(0.3), 1) : NULL_VALUE;
      record[`pit_${i}_density`] = i <= 6 ? mudIn : NULL_VALUE;
    }
    for (let i = 1; i <= 5; i++) {
      record[`ambient_gas_in_air_${i}`] = 0;
      record[`hydrogen_sulfide_in_air_${i}`] = 0;
    }
    // Tripping and cementing sensors are idle while drilling: the logger sends its null value.
    for (const k of [
      'cement_pump_1_spm', 'cement_pump_2_spm', 'cement_pump_1_strokes', 'cement_pump_2_strokes', 'cement_total_spm',
      'cement_total_strokes', 'cement_flow_in', 'cement_total_volume', 'cement_pressure', 'cement_line_pressure',
      'trip_run_pulled', 'trip_remain_length', 'trip_start_time', 'trip_elapsed_time', 'trip_remain_time', 'run_speed',
      'average_run_speed', 'maximum_run_speed', 'stands_pulled', 'stands_remaining', 'singles_pulled',
      'singles_remaining', 'calculated_displacement', 'measured_displacement', 'gain_loss',
      'total_calculated_displacement', 'total_measured_displacement', 'total_gain_loss', 'swab_surge_at_bit',
      'maximum_swab_surge_at_bit', 'swab_surge_at_casing', 'maximum_swab_surge_at_casing', 'trip_direction',
      'trip_subject', 'trip_fill_method', 'returns_destination', 'riser_volume', 'riser_minutes', 'riser_strokes',
      'volume_pumped', 'down_strokes', 'cycle_date', 'cycle_time',
    ]) record[k] = NULL_VALUE;
    for (let i = 1; i <= 4; i++) {
      record[`pump_${i}_wits_strokes`] = record[`pump_${i}_strokes`];
      record[`trip_pump_${i}_strokes`] = NULL_VALUE;
      record[`trip_pump_${i}_volume`] = NULL_VALUE;
    }
    return record;
  }
}

// The stored form of a record: the recorded fields in order, the timestamp as 24-character ISO UTC text.
export function storedRecord(record, marker = null) {
  const iso = new Date(typeof record.timestamp === 'number' ? record.timestamp : Date.parse(record.timestamp)).toISOString();
  const out = {};
  for (const f of STORED_FIELDS) {
    if (f === 'createdAt') out.createdAt = iso;
    else if (f === 'timestamp') out.timestamp = iso;
    else if (f === 'marker') out.marker = marker;
    else if (f in record) out[f] = record[f];
  }
  return out;
}
