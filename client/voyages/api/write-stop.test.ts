import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../core/offline/offline', () => ({ offlineMutate: vi.fn() }));

import { ApiError } from '../../core/api/api-error';
import { offlineMutate } from '../../core/offline/offline';
import { postDraftStops } from './write-stop';

const mutate = vi.mocked(offlineMutate);

describe('postDraftStops', () => {
  beforeEach(() => mutate.mockReset());

  it('records every draft in order and answers only the refused ones, with their errors', async () => {
    const refusal = new ApiError(422, 'VALIDATION_ERROR', 'Certains champs sont invalides.');
    mutate
      .mockResolvedValueOnce({ status: 'sent', response: { id: 'a' } }) // recorded now
      .mockRejectedValueOnce(refusal) // refused by the service: kept for a correction
      .mockResolvedValueOnce({ status: 'queued' }); // no network: kept with its id, sent later
    const drafts = [{ body: { id: 'a' } }, { body: { id: 'b' } }, { body: { id: 'c' } }];

    const refused = await postDraftStops('v-1', drafts);

    expect(refused).toEqual([{ draft: drafts[1], error: refusal }]);
    expect(mutate.mock.calls.map(([method, path, body]) => [method, path, (body as { id: string }).id])).toEqual([
      ['POST', '/api/voyages/v-1/stops', 'a'],
      ['POST', '/api/voyages/v-1/stops', 'b'],
      ['POST', '/api/voyages/v-1/stops', 'c'],
    ]);
  });
});
