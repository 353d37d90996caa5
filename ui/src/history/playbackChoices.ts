// Cloud history to download, in ten-minute windows (the list order is the screen's).
export const DURATION_CHOICES = [
  { value: 144, label: "24 hours ago" },
  { value: 288, label: "48 hours ago" },
  { value: 432, label: "3 days ago" },
  { value: 720, label: "5 days ago" },
  { value: 2016, label: "2 weeks" },
  { value: 1008, label: "1 weeks" },
  { value: 4320, label: "1 month" },
] as const;

// The stored default (48) is no choice; the list then shows its first entry and the stored value stays.
export function shownDuration(stored: number): number {
  return DURATION_CHOICES.some((c) => c.value === stored) ? stored : DURATION_CHOICES[0].value;
}

// A choice as the list hands it over (text) to the number stored.
export function durationOf(optionValue: string): number {
  return Number(optionValue);
}
