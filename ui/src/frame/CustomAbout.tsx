// The about box: a frameless 400 × 450 window that drags from anywhere and closes from its button.
import { useAppInfoStore } from "./appInfoStore";
import { currentWindow } from "../host";
import { LOGO_URL } from "./logo";
import { PRODUCT_VERSION, DEVELOPER } from "./about";
import "./about.css";

export default function CustomAbout() {
  const txId = useAppInfoStore((s) => s.transmission_id);
  const close = () => {
    currentWindow()
      .close()
      .catch((error: unknown) => console.error(`[customabout] - close: ${String(error)}`));
  };
  return (
    <main className="about" data-drag-region="">
      <img className="about-icon" src={LOGO_URL} width={120} height={120} alt="Korvane Farnook" />
      <h1 className="about-name">Korvane Farnook {PRODUCT_VERSION}</h1>
      <p className="about-credit">
        Software designed and develeped by <span className="about-white">{DEVELOPER.name}</span>
      </p>
      <p className="about-line">
        Email: <span className="about-white about-link">{DEVELOPER.email}</span>
      </p>
      <p className="about-line">
        GitHub: <span className="about-white about-link">{DEVELOPER.github}</span>
      </p>
      <p className="about-line">
        Bugs, feature request? <span className="about-white">{DEVELOPER.support}</span>
      </p>
      <p className="about-line" title="Current Transmission ID">
        Tx.ID: <b className="about-white">{String(txId ?? "")}</b>
      </p>
      <button type="button" className="about-close" onClick={close}>
        Close
      </button>
    </main>
  );
}
