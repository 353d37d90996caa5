// This product's own names for the about box, the copyright block and the partner screen.

export const PRODUCT_VERSION = "2.0.0";

// Contact lines are shown as text: the about box opens nothing.
export const DEVELOPER = {
  name: "Korvane Systems, Tessaly Software Group",
  email: "farnook@korvane.example",
  github: "github.com/korvane-tessaly",
  support: "support@korvane.example",
};

export const COPYRIGHT_HOLDER = "Korvane Systems Ltd.";
export const MADE_IN = "Canada";

export const COMPANY = {
  name: "Korvane Drilling Services",
  mission:
    "We give every rig and office team the same clear, live picture of the well: every sensor, every gas reading " +
    "and every trend, delivered within seconds, so that decisions about a well are made on what is happening now " +
    "and never on a guess. Safety of the crew and the integrity of the well come first in everything we build.",
  technology:
    "Twenty years of mud logging on land and offshore rigs went into our data chain: a logger that samples every " +
    "sensor each second, an encrypted and compressed transmission that survives poor satellite links, and a " +
    "viewer that records every sample locally and plays back hours of history in a moment.",
  partners: ["Tessaly Geoservices", "Northway Rig Systems", "Aurel Sensor Works", "Brightwell Telemetry"],
};
