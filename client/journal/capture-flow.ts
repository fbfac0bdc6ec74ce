// The questions the capture dialog asks before sending, and the writes they lead to.
import type { VoyageEvent, VoyageState } from '../voyages';
import { handlingSinceMooring } from './screen-values';

/** Resuming after a mise à port with no cargo handled since asks for confirmation first. */
export function asksBeforeResuming(eventType: string, state: VoyageState, events: readonly VoyageEvent[]): boolean {
  return eventType === 'mooring_end' && state.mooringReason === 'mise_a_port' && !handlingSinceMooring(events);
}

export interface SendDeps {
  hasArrived: boolean;
  askArrived(): Promise<boolean>;
  post(body: Record<string, unknown>): Promise<unknown>;
  newId(): string;
}

/**
 * Sends the event; a mooring before arrival asks whether this is the arrival, and if so records
 * an "arrival" at the same instant first. A refused arrival stops there: the mooring is not sent.
 */
export async function sendCaptured(body: Record<string, unknown>, deps: SendDeps): Promise<void> {
  if (body.eventType === 'mooring' && !deps.hasArrived && (await deps.askArrived())) {
    await deps.post({ id: deps.newId(), eventType: 'arrival', eventAt: body.eventAt });
  }
  await deps.post(body);
}
