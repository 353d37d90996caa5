// uPlot builds a number formatter from the page's language when its module loads. Under a process locale such
// as LANG=C the web engine reports a language that is no valid language tag, the formatter throws and the
// chart module fails to load. Imported before uPlot: such a language is replaced by "en-US" for this page.
function validTag(tag: unknown): boolean {
  if (typeof tag !== "string" || tag === "") return false;
  try {
    new Intl.NumberFormat(tag);
    return true;
  } catch {
    return false;
  }
}

if (typeof navigator !== "undefined" && !validTag(navigator.language)) {
  Object.defineProperty(navigator, "language", { configurable: true, get: () => "en-US" });
}

export {};
