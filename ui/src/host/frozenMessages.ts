// Messages that are never changed after they are posted, so the bus hands the same one to every receiver in
// the page instead of a copy each. A feed record goes out on nine channels ten times a second, and a copy of
// its 244 fields per channel was most of what a post cost.
const frozen = new WeakSet<object>();

/**
 * Makes a message of plain objects, arrays and primitives unchangeable through and through, and returns it.
 * A receiver that tries to change it gets a TypeError (the delivery logs it) instead of changing what the
 * other receivers read.
 */
export function frozenForBus<T>(message: T): T {
  if (typeof message !== "object" || message === null || frozen.has(message)) return message;
  if (!Array.isArray(message) && Object.getPrototypeOf(message) !== Object.prototype)
    throw new TypeError("only plain objects and arrays can be frozen for the bus");
  for (const value of Object.values(message)) frozenForBus(value);
  Object.freeze(message);
  frozen.add(message);
  return message;
}

export function isFrozenForBus(message: unknown): boolean {
  return typeof message === "object" && message !== null && frozen.has(message);
}
