// The partner presentation: the company's mission and technology, its partners, and "Continue" to the welcome
// screen (this window closes once the welcome window exists).
import { useRef } from "react";
import { invoke } from "../host";
import { openWelcomeWindow } from "./restart";
import { LOGO_URL } from "./logo";
import { COMPANY } from "./about";
import "./about.css";

export default function Partners() {
  const continuing = useRef(false);
  const proceed = () => {
    // A second click would ask for a second welcome window.
    if (continuing.current) return;
    continuing.current = true;
    const opening = openWelcomeWindow({ maximizable: false, minimizable: false });
    opening.onCreated(() => {
      invoke("close_partners", {}).catch((error: unknown) =>
        console.error(`[partners] - close_partners: ${String(error)}`),
      );
    });
    opening.onFailed((error) => {
      continuing.current = false;
      console.error(`[partners] - cannot open the welcome window: ${error}`);
    });
  };
  return (
    <main className="partners" data-drag-region="">
      <div className="partners-logo">
        <img src={LOGO_URL} width={48} height={48} alt="" />
        {COMPANY.name}
      </div>
      <div className="partners-columns">
        <section>
          <h2>OUR MISSION:</h2>
          <p>{COMPANY.mission}</p>
        </section>
        <section>
          <h2>TECHNOLOGICAL ADVANTAGES:</h2>
          <p>{COMPANY.technology}</p>
          <h2>OUR PARTNERS:</h2>
          <div className="partners-list">
            {COMPANY.partners.map((p) => (
              <div key={p} className="partners-badge">
                {p}
              </div>
            ))}
          </div>
        </section>
      </div>
      <button type="button" className="partners-continue" onClick={proceed}>
        Continue
      </button>
    </main>
  );
}
