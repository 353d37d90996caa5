// Who is watching, which rig and over which network; opens the live dashboard.
import { useEffect, useRef, useState } from "react";
import { currentWindow, httpRequest, message } from "../host";
import { askAndClearPlaybackData } from "../history/clearPlayback";
import { useAlarmStore } from "../alarms/alarmStore";
import { fillEmptyScreenConfigs, restoreScreenConfig, roleByPersonnel } from "../charts/screenConfigStore";
import { useLiveValuesStore } from "../history/liveValuesStore";
import { useAppInfoStore } from "./appInfoStore";
import { LOGO_URL } from "./logo";
import { openDashboardWindow } from "./restart";
import { RigPicture } from "./RigPicture";
import { speak } from "./speech";
import { useWellStore } from "./wellStore";
import {
  APP_VERSION,
  NETWORK_CHOICES,
  ensureClientIdentifier,
  networkFields,
  saveConfiguration,
  shownNetwork,
  wellIdFromAnswer,
  wellInfoUrl,
  type Identity,
} from "./welcomeRules";
import "./startup.css";

const EMPTY_FORM: Identity = { full_name: "", email_address: "", transmission_id: "" };

function say(text: string) {
  speak(text, useAlarmStore.getState().selectedVoice);
}

function askWellInfo() {
  const ip = useAppInfoStore.getState().logger_ip;
  const url = wellInfoUrl(ip);
  if (url === null) {
    console.warn(
      `well info not asked: the logger address ${JSON.stringify(ip)} is not a host name or IP address`,
    );
    return;
  }
  httpRequest({ url, method: "GET" }).then(
    (answer) => {
      const wellId = wellIdFromAnswer(answer.body);
      if (wellId !== null) useWellStore.getState().setWellID(wellId);
    },
    (error: unknown) => console.info(`well info service not reached: ${String(error)}`),
  );
}

function startUp() {
  askWellInfo();
  const role = roleByPersonnel(useWellStore.getState().selectedPersonnel);
  if (role) restoreScreenConfig(role.key);
  useLiveValuesStore.getState().resetPlotData();
  ensureClientIdentifier(useAppInfoStore);
  fillEmptyScreenConfigs();
  say("Please login as a valid rig personnel.");
}

export default function Welcome() {
  const app = useAppInfoStore();
  const [online, setOnline] = useState(() => navigator.onLine);
  const [editing, setEditing] = useState(false);
  const [clearing, setClearing] = useState(false);
  const [form, setForm] = useState(EMPTY_FORM);
  const [network, setNetwork] = useState(() => shownNetwork(useAppInfoStore.getState().transmit_network));
  const started = useRef(false);
  const opening = useRef(false);

  useEffect(() => {
    // StrictMode runs effects twice in development; the start-up steps run once.
    if (!started.current) {
      started.current = true;
      startUp();
    }
    const up = () => setOnline(true);
    const down = () => setOnline(false);
    window.addEventListener("online", up);
    window.addEventListener("offline", down);
    return () => {
      window.removeEventListener("online", up);
      window.removeEventListener("offline", down);
    };
  }, []);

  const chooseNetwork = (value: string) => {
    setNetwork(value);
    const fields = networkFields(value);
    const store = useAppInfoStore.getState();
    store.setTransmitNetwork(fields.transmit_network);
    store.setSelectedNetwork(fields.selected_network);
  };

  const save = () => {
    const state = useAppInfoStore.getState();
    const outcome = saveConfiguration(form, {
      full_name: state.full_name,
      email_address: state.email_address,
      transmission_id: state.transmission_id,
    });
    for (const prompt of outcome.prompts) say(prompt);
    if (!outcome.store) return;
    state.setEmailAddress(outcome.store.email_address);
    state.setFullName(outcome.store.full_name);
    state.setTransID(outcome.store.transmission_id);
    setForm(EMPTY_FORM);
    setEditing(false);
  };

  const monitor = () => {
    // A second click would ask for a second dashboard while the first is being made.
    if (opening.current) return;
    opening.current = true;
    useAppInfoStore.getState().setCurrentView("full");
    const dashboard = openDashboardWindow("Korvane® Farnook");
    dashboard.onCreated((w) => {
      w.maximize().catch((e: unknown) => console.error(`maximize the dashboard: ${String(e)}`));
      w.startDragging().catch((e: unknown) => console.error(`drag the dashboard: ${String(e)}`));
      currentWindow()
        .close()
        .catch((e: unknown) => console.error(`close: ${String(e)}`));
    });
    dashboard.onFailed(() => {
      opening.current = false;
    });
  };

  const clearData = () =>
    askAndClearPlaybackData({
      started: () => setClearing(true),
      ended: () => setClearing(false),
      cleared: () => {
        message("Data cleared successfully!", { title: "Korvane®", type: "info" }).catch((error: unknown) =>
          console.error(`clear data: ${String(error)}`),
        );
      },
    });

  const field = (name: keyof Identity, type: string) => (
    <input
      id={name}
      name={name}
      type={type}
      className="welcome-input"
      placeholder={app[name]}
      value={form[name]}
      onChange={(event) => setForm((f) => ({ ...f, [name]: event.target.value }))}
    />
  );

  return (
    <main className="welcome">
      <RigPicture />
      <img
        className="welcome-logo"
        src={LOGO_URL}
        alt="Korvane® Farnook"
        title="Korvane® Farnook"
        draggable={false}
      />
      <h1 className="welcome-title">
        Korvane® Farnook <span className="welcome-version">v{APP_VERSION}</span>
      </h1>
      <p className="welcome-status" role="status">
        {online && !clearing ? (
          <span className="welcome-online">You&apos;re online!</span>
        ) : (
          <span className="welcome-offline">You&apos;re offline!</span>
        )}
        {clearing && <span className="welcome-clearing pulse"> Clearing data...please wait</span>}
      </p>
      <div className="welcome-network">
        <label htmlFor="tx_network">Tx.Network:</label>
        <select id="tx_network" value={network} onChange={(event) => chooseNetwork(event.target.value)}>
          {NETWORK_CHOICES.map((c) => (
            <option key={c.value} value={c.value}>
              {c.label}
            </option>
          ))}
        </select>
        <small className="welcome-hint">Network must be the same used at the transmitting rig</small>
      </div>
      {editing ? (
        <form
          className="welcome-identity"
          onSubmit={(event) => {
            event.preventDefault();
            save();
          }}
          noValidate
        >
          <label htmlFor="full_name">Your name</label>
          {field("full_name", "text")}
          <label htmlFor="email_address">Email Address*</label>
          {field("email_address", "email")}
          <label htmlFor="transmission_id">Rig Transmission ID*</label>
          {field("transmission_id", "text")}
          <div className="welcome-buttons">
            <button
              type="button"
              className="startup-button"
              onClick={() => {
                setForm(EMPTY_FORM);
                setEditing(false);
              }}
            >
              Back
            </button>
            <button type="submit" className="startup-button">
              Save Configuration
            </button>
          </div>
        </form>
      ) : (
        <div className="welcome-identity">
          <span className="welcome-label">Your name</span>
          <span className="welcome-value" data-field="full_name">
            {app.full_name}
          </span>
          <span className="welcome-label">Email Address*</span>
          <span className="welcome-value" data-field="email_address">
            {app.email_address}
          </span>
          <span className="welcome-label">Rig Transmission ID*</span>
          <span className="welcome-value" data-field="transmission_id">
            {app.transmission_id}
          </span>
          <div className="welcome-buttons">
            <button type="button" className="startup-button" onClick={monitor}>
              Monitor Live Rig Activities
            </button>
            <button type="button" className="startup-button" onClick={() => setEditing(true)}>
              Edit Config
            </button>
          </div>
        </div>
      )}
      <hr />
      <footer className="welcome-footer">
        <small>© 2026 Korvane Drilling Systems. All rights reserved.</small>
        <button
          type="button"
          className="startup-button welcome-clear"
          title="Clear all playback and comment data"
          disabled={clearing}
          onClick={() => void clearData()}
        >
          Clear Data
        </button>
      </footer>
    </main>
  );
}
