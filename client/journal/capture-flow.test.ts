import { describe, expect, it, vi } from 'vitest';
import { deriveVoyageState, type VoyageEvent } from '../voyages';
import { asksBeforeResuming, sendCaptured } from './capture-flow';

const ev = (event_type: string, extra: Partial<VoyageEvent> = {}): VoyageEvent => ({ event_type, ...extra });
const mooring = { id: 'm-1', eventType: 'mooring', eventAt: '2026-05-04T17:00:00.000Z', mooringReason: 'mise_a_port' };

describe('sendCaptured', () => {
  it('records "Oui, je suis arrivé" as an arrival then the mooring, at one instant', async () => {
    const post = vi.fn(async (_body: Record<string, unknown>) => undefined);
    await sendCaptured(mooring, { hasArrived: false, askArrived: async () => true, post, newId: () => 'a-1' });
    expect(post.mock.calls.map(([body]) => body)).toEqual([{ id: 'a-1', eventType: 'arrival', eventAt: mooring.eventAt }, mooring]);
  });

  it.each([
    ['not yet arrived', false, false],
    ['already arrived', true, true],
  ])('sends the mooring alone when %s', async (_name, hasArrived, answer) => {
    const post = vi.fn(async (_body: Record<string, unknown>) => undefined);
    const askArrived = vi.fn(async () => answer);
    await sendCaptured(mooring, { hasArrived, askArrived, post, newId: () => 'a-1' });
    expect(post.mock.calls.map(([body]) => body)).toEqual([mooring]);
    expect(askArrived).toHaveBeenCalledTimes(hasArrived ? 0 : 1);
  });

  it('does not send the mooring when the arrival is refused', async () => {
    const post = vi.fn(async (body: Record<string, unknown>) => {
      if (body.eventType === 'arrival') throw new Error('refusée');
    });
    await expect(sendCaptured(mooring, { hasArrived: false, askArrived: async () => true, post, newId: () => 'a-1' })).rejects.toThrow('refusée');
    expect(post).toHaveBeenCalledTimes(1);
  });
});

describe('asksBeforeResuming', () => {
  it.each([
    ['at port, nothing handled', [ev('mooring', { mooring_reason: 'mise_a_port' })], true],
    ['at port, a loading recorded since', [ev('mooring', { mooring_reason: 'mise_a_port' }), ev('loading_start'), ev('loading_end')], false],
    ['waiting', [ev('mooring', { mooring_reason: 'en_attente' })], false],
  ])('%s → %s', (_name, events, asks) => {
    expect(asksBeforeResuming('mooring_end', deriveVoyageState(events), events)).toBe(asks);
  });
});
