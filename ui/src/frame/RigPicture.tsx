// A small drilling rig whose drill string turns, for the welcome screen's corner.
export function RigPicture() {
  return (
    <svg className="rig-picture" viewBox="0 0 60 80" width="60" height="80" aria-hidden="true">
      <path
        d="M30 4 L12 70 M30 4 L48 70 M18 48 H42 M22 30 H38"
        stroke="#9aa4b8"
        strokeWidth="2"
        fill="none"
      />
      <rect x="6" y="70" width="48" height="6" fill="#5b6478" />
      <g className="rig-picture-string">
        <rect x="28" y="8" width="4" height="62" fill="#f5a524" />
        <path d="M28 20 H32 M28 34 H32 M28 48 H32 M28 62 H32" stroke="#1d2229" strokeWidth="2" />
      </g>
    </svg>
  );
}
