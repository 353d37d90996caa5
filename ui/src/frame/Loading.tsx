// Covers the window while a screen's code loads.
import { LOGO_URL } from "./logo";

export function Loading() {
  return (
    <div className="loading-cover" data-testid="loading">
      <img className="loading-logo pulse" src={LOGO_URL} alt="Korvane®" title="Korvane®" />
    </div>
  );
}
