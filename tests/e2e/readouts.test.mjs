// The readouts end to end in the browser backend, as a driller uses them: the real program and test broker,
// records from the rig simulator's model published encrypted. Change a card's parameter and colour, hide and
// show cards 11 and 12, watch values follow the rig, restart the program and find the choices kept.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { waitFor } from "./farnook.mjs";
import { RigModel, recordFrom, startLiveDashboard } from "./live.mjs";

const model = new RigModel({ seed: 11 });

let live;
let rig;
let dashboard;
let publishing;

// The rig publishes two records a second for as long as the test runs; `extra` rides on every record.
let extra = {};
function keepPublishing() {
  clearInterval(publishing);
  publishing = setInterval(() => void rig.well(recordFrom(model, extra)).catch(() => {}), 500);
}

before(async () => {
  // One page, so one browser context, across the restart: local storage belongs to it and to the page's
  // origin, which the restart keeps with the port. The walk to the dashboard is the first test's.
  live = await startLiveDashboard({
    tx: "E2ECARDS",
    email: "driller@example.com",
    viewport: { width: 1600, height: 1000 },
    walk: false,
    restartable: true,
  });
  ({ rig } = live);
  keepPublishing();
});

after(async () => {
  clearInterval(publishing);
  await live?.close();
});

const card = (name) => dashboard.locator(`[data-card="${name}"]`);
const valueOf = async (name) => (await card(name).locator("[data-readout-value]").textContent())?.trim();

async function valueBecomes(name, expected, what) {
  let seen;
  await waitFor(
    async () => {
      seen = (await card(name).locator("[data-readout-value]").count()) ? await valueOf(name) : undefined;
      return seen === String(expected);
    },
    what,
    20000,
  ).catch((e) => {
    throw new Error(`${e.message}: shown ${seen}`);
  });
}

test("a card's parameter and colour, and cards 11 and 12, follow the user and the rig", async () => {
  dashboard = await live.walk();
  await dashboard.getByRole("button", { name: "Edit", exact: true }).click();
  await dashboard.getByRole("menuitem", { name: "Show Side Parameter Panel" }).click();

  // Values follow the rig.
  extra = { hook_load: 212.5 };
  await valueBecomes("card 4", 212.5, "card 4 to show the rig's hook load");
  extra = { hook_load: 199.75 };
  await valueBecomes("card 4", 199.75, "card 4 to follow the next hook load");

  // Card 3: Torque → Torque Force Top Drive.
  await card("card 3").getByRole("button", { name: "card 3 menu" }).click();
  await dashboard.getByRole("menuitem", { name: "Torque", exact: true }).hover();
  await dashboard.getByRole("menuitemradio", { name: "Torque Force Top Drive" }).click();
  extra = { ...extra, top_drive_torque_force: 18.25 };
  await valueBecomes("card 3", 18.25, "card 3 to show the top drive torque force");

  // Its colour, by a right-click on the card.
  await card("card 3").click({ button: "right" });
  await dashboard.getByRole("dialog", { name: "Colour" }).getByRole("button", { name: "#16A5A5" }).click();
  await waitFor(
    async () =>
      (await card("card 3")
        .locator("[data-readout-value]")
        .evaluate((e) => getComputedStyle(e).color)) === "rgb(22, 165, 165)",
    "card 3 in its new colour",
  );

  // Cards 11 and 12 go and come back with the line under the grid; they stay hidden for the restart.
  await dashboard.getByRole("button", { name: "- Hide last 2 parameters" }).click();
  assert.equal(await card("card 11").count(), 0);
  assert.equal(await card("card 12").count(), 0);
  await dashboard.getByRole("button", { name: "+ Show 2 more parameters" }).click();
  assert.equal(await card("card 12").count(), 1);
  await dashboard.getByRole("button", { name: "- Hide last 2 parameters" }).click();
  assert.equal(await card("card 11").count(), 0);
});

test("after a restart the choices are kept and the values still follow the rig", async () => {
  await live.restart();
  // The welcome screen has the account saved before the restart.
  dashboard = await live.walk({});

  extra = { hook_load: 150.5, top_drive_torque_force: 21.5 };
  await valueBecomes("card 3", 21.5, "card 3 to show the top drive torque force again");
  await valueBecomes("card 4", 150.5, "card 4 to follow the rig after the restart");
  assert.equal(
    await card("card 3")
      .locator("[data-readout-value]")
      .evaluate((e) => getComputedStyle(e).color),
    "rgb(22, 165, 165)",
  );
  assert.equal(await card("card 11").count(), 0);
  assert.equal(await card("card 12").count(), 0);
  await dashboard.getByRole("button", { name: "+ Show 2 more parameters" }).waitFor();
});
