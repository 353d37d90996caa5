import { beforeEach, describe, expect, it } from "vitest";
import { createAppInfoStore } from "../../../ui/src/frame/appInfoStore";
import {
  CLIENT_ID_PATTERN,
  NETWORK_CHOICES,
  ensureClientIdentifier,
  isEmailAddress,
  networkFields,
  newClientIdentifier,
  saveConfiguration,
  shownNetwork,
  wellIdFromAnswer,
  wellInfoUrl,
} from "../../../ui/src/frame/welcomeRules";
import { DURATION_CHOICES, shownDuration } from "../../../ui/src/history/playbackChoices";

describe("e-mail address check", () => {
  it.each([
    ["viewer@rig.com", true],
    ["First.Last@Mail.Example.ORG", true],
    ["a@b.c", true],
    ["viewer@rig", false],
    ["viewer@rig.", false],
    ["@rig.com", false],
    ["viewer@@rig.com", false],
    ["vie wer@rig.com", false],
    ["viewer@ri g.com", false],
    ["viewer@rig.com\n", false],
    ["", false],
  ])("%j → %s", (address, valid) => {
    expect(isEmailAddress(address)).toBe(valid);
  });
});

describe("save configuration", () => {
  const stored = {
    full_name: "Ada",
    email_address: "ada@rig.com",
    transmission_id: "TX1",
  };
  const none = { full_name: "", email_address: "", transmission_id: "" };

  it.each([
    ["empty inputs keep the stored values and ask for nothing", none, stored, [], stored],
    [
      "typed values are stored as typed, not lower-cased",
      { full_name: "Bo", email_address: "Bo@Rig.COM", transmission_id: "tx-9" },
      stored,
      [],
      { full_name: "Bo", email_address: "Bo@Rig.COM", transmission_id: "tx-9" },
    ],
    [
      "an address without a dot after @ stores nothing, even over a valid stored one",
      { ...none, email_address: "bo@rig" },
      stored,
      [],
      null,
    ],
    [
      "nothing typed and nothing stored: both prompts, nothing stored",
      none,
      none,
      ["Please provide an email address", "Please enter the Rig Transmission ID"],
      null,
    ],
    [
      "a missing transmission id is asked for but stored empty",
      { ...none, email_address: "bo@rig.com" },
      none,
      ["Please enter the Rig Transmission ID"],
      { full_name: "", email_address: "bo@rig.com", transmission_id: "" },
    ],
  ])("%s", (_, typed, before, prompts, store) => {
    expect(saveConfiguration(typed, before)).toEqual({ prompts, store });
  });
});

describe("network choice", () => {
  it.each(NETWORK_CHOICES.map((c) => c.value))("%s goes over MQTT", (value) => {
    expect(networkFields(value)).toEqual({
      transmit_network: value,
      selected_network: "MQTT",
    });
  });

  it("only the realtime service's value selects Ably", () => {
    expect(networkFields("videvozirudir").selected_network).toBe("Ably");
  });

  it.each([
    ["", "Sembrin"],
    ["Kelstraven", "Kelstraven"],
    ["Vantore #2", "Vantore #2"],
    ["nonsense", "Sembrin"],
  ])("stored %j shows %j", (stored, shown) => {
    expect(shownNetwork(stored)).toBe(shown);
  });
});

describe("client identifier", () => {
  beforeEach(() => localStorage.clear());

  it("is farnook_ and 8 lower-case hex digits", () => {
    expect(newClientIdentifier((b) => b.set([0, 255, 16, 171]))).toBe("farnook_00ff10ab");
    for (let i = 0; i < 50; i++) expect(newClientIdentifier()).toMatch(CLIENT_ID_PATTERN);
  });

  it("is made once and kept by every later window", () => {
    const first = ensureClientIdentifier(createAppInfoStore());
    expect(first).toMatch(CLIENT_ID_PATTERN);
    const later = createAppInfoStore();
    expect(later.getState().unique_client_identifier).toBe(first);
    expect(ensureClientIdentifier(later)).toBe(first);
  });
});

describe("well info answer", () => {
  it.each([
    ['{"success":true,"data":{"well_id":"W-7","well_name":"North 7"}}', "W-7"],
    ['{"success":true,"data":{"well_id":42}}', "42"],
    ['{"success":false,"data":{"well_id":"W-7"}}', null],
    ['{"success":"true","data":{"well_id":"W-7"}}', null],
    ['{"success":true,"data":{}}', null],
    ['{"success":true}', null],
    ["<html>502</html>", null],
    ["null", null],
  ])("%s → %j", (body, id) => {
    expect(wellIdFromAnswer(body)).toBe(id);
  });
});

describe("playback duration list", () => {
  it("shows the stored choice, or its first entry for the default 48, which is no choice", () => {
    expect(shownDuration(1008)).toBe(1008);
    expect(shownDuration(48)).toBe(DURATION_CHOICES[0].value);
  });
});

describe("well info address", () => {
  it.each([
    ["127.0.0.1", "https://127.0.0.1:5001/getwellinfo"],
    ["logger-3.rig.local", "https://logger-3.rig.local:5001/getwellinfo"],
    ["fe80::1", "https://[fe80::1]:5001/getwellinfo"],
    ["[::1]", "https://[::1]:5001/getwellinfo"],
    ["10.0.0.5/admin?x=", null],
    ["user@10.0.0.5", null],
    ["10.0.0.5:8080", null],
    ["", null],
  ])("%j → %j", (ip, url) => {
    expect(wellInfoUrl(ip)).toBe(url);
  });
});
