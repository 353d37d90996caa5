import { deliveriesDone } from "../../ui/src/host/bus";

/**
 * Waits until every bus delivery queued so far has reached its listeners, including deliveries queued by
 * those listeners; replies and events the fake process already handed over are delivered by then too.
 */
export const flushBus = (): Promise<void> => deliveriesDone();
