import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { setTransport } from "../../ui/src/host";
import { installPageRules } from "../../ui/src/frame/pageRules";
import { FakeTransport } from "./fakeTransport";

let uninstall: () => void;
let host: FakeTransport;

beforeAll(() => {
  uninstall = installPageRules();
});
afterAll(() => uninstall());

beforeEach(() => {
  host = new FakeTransport();
  setTransport(host);
  document.body.innerHTML = `
    <header data-drag-region id="bar">
      <span id="title">Dashboard</span>
      <button id="close"><i id="icon">x</i></button>
      <input id="search" />
      <a href="#" id="help">help</a>
    </header>
    <main id="content"></main>`;
});

describe("context menu", () => {
  it.each(["title", "content", "search"])("is suppressed on #%s", (id) => {
    const event = new MouseEvent("contextmenu", {
      bubbles: true,
      cancelable: true,
    });
    document.getElementById(id)!.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });

  it.each([
    ["ContextMenu", true],
    ["a", false],
  ])("key %s is prevented: %s", (key, prevented) => {
    const event = new KeyboardEvent("keydown", {
      key,
      bubbles: true,
      cancelable: true,
    });
    document.getElementById("content")!.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(prevented);
  });
});

describe("drag regions", () => {
  it.each([
    ["bar", 0, true],
    ["title", 0, true],
    ["title", 2, false],
    ["close", 0, false],
    ["icon", 0, false],
    ["search", 0, false],
    ["help", 0, false],
    ["content", 0, false],
  ])("mousedown on #%s with button %i starts dragging: %s", (id, button, drags) => {
    document.getElementById(id)!.dispatchEvent(new MouseEvent("mousedown", { button, bubbles: true }));
    expect(host.sent.map((f) => f.action)).toEqual(drags ? ["startDragging"] : []);
  });
});
