// The journal's writes: the provisional entry shows at once; a refusal reads the journal again at
// once so that entry does not linger; a queued write keeps it; the crew relay carries its instant.
import { beforeEach, describe, expect, it, vi } from 'vitest';

const offlineMutate = vi.fn();
vi.mock('../../core/api/api-fetch', () => ({ apiFetch: vi.fn(async () => ({ data: [] })) }));
vi.mock('../../core/offline/offline', () => ({ offlineMutate: (...args: unknown[]) => offlineMutate(...args), visibleEntries: () => [] }));

import { ApiError } from '../../core/api/api-error';
import { queryClient } from '../../core/api/query-cache';
import { voyageEventsQueryOptions, type VoyageEvent } from '../../voyages';
import { crewChange, createEvent, deleteEvent } from './write-event';

const kVoyage = 'v-1';
const journalKey = voyageEventsQueryOptions(kVoyage).queryKey;
const body = { id: 'e-2', eventType: 'note', eventAt: '2026-05-04T09:00:00.000Z', description: 'RAS' };

function answer(outcome: 'sent' | 'queued' | 'refused') {
  offlineMutate.mockImplementation(async (_m: string, _p: string, _b: unknown, _l: string, optimistic?: () => void) => {
    optimistic?.();
    if (outcome === 'refused') throw new ApiError(422, 'VALIDATION', 'Refusé');
    return outcome === 'sent' ? { status: 'sent', response: {} } : { status: 'queued' };
  });
}

describe('the journal writes', () => {
  beforeEach(() => {
    queryClient.clear();
    offlineMutate.mockReset();
    queryClient.setQueryData<VoyageEvent[]>(journalKey, [{ id: 'e-1', event_type: 'voyage_start', event_at: '2026-05-04T08:00:00.000Z' }]);
  });

  it.each([
    ['sent', true],
    ['queued', false],
  ] as const)('shows the entry at once (%s), and reads the journal again only when it was sent: %s', async (outcome, reread) => {
    answer(outcome);
    await createEvent(kVoyage, body, 'Note', 'Jean Marin');
    expect(queryClient.getQueryData<VoyageEvent[]>(journalKey)?.map((e) => [e.id, e.created_by_name ?? null])).toEqual([['e-1', null], ['e-2', 'Jean Marin']]);
    expect(queryClient.getQueryState(journalKey)?.isInvalidated).toBe(reread);
    expect(offlineMutate).toHaveBeenCalledWith('POST', `/api/voyages/${kVoyage}/events`, body, 'Note', expect.any(Function));
  });

  it('reads the journal again at once after a refusal, so the provisional entry goes', async () => {
    answer('refused');
    await expect(createEvent(kVoyage, body, 'Note', null)).rejects.toThrow('Refusé');
    expect(queryClient.getQueryState(journalKey)?.isInvalidated).toBe(true);
  });

  it('sends the crew relay with its instant, and deletes a refill entry through the refills', async () => {
    answer('sent');
    await crewChange(kVoyage, '2026-05-04T10:15:00.000Z');
    expect(offlineMutate).toHaveBeenLastCalledWith('POST', `/api/voyages/${kVoyage}/crew-change`, { at: '2026-05-04T10:15:00.000Z' }, "Relais d'équipage");
    await deleteEvent(kVoyage, 'fuel-refill:r-9');
    expect(offlineMutate).toHaveBeenLastCalledWith('DELETE', '/api/fuel-refills/r-9', undefined, 'Suppression avitaillement', expect.any(Function));
  });
});
