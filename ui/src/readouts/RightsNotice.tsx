// The copyright block at the foot of the right column.
import { COPYRIGHT_HOLDER, MADE_IN, PRODUCT_VERSION } from "../frame/about";
import "./readouts.css";

export function RightsNotice() {
  return (
    <footer className="rights-notice" data-readouts="rights">
      <div>
        © {new Date().getFullYear()} {COPYRIGHT_HOLDER} All rights reserved.
      </div>
      <div>Korvane® Farnook {PRODUCT_VERSION}</div>
      <div>
        • Proudly <span className="rights-badge">Made in {MADE_IN}</span>
      </div>
    </footer>
  );
}
