// The voyage form's read: from the service when it answers, else from what this device knows.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { json, startLoopbackServer, type LoopbackServer } from '../../test-support/loopback-server';
import { createBaseResolver, setBaseResolver } from '../../core/api/api-base';
import { queryClient } from '../../core/api/query-cache';
import type { Voyage } from '../voyage-types';
import { readVoyageForEdit, voyageEditQueryOptions, voyageQueryOptions } from './get-voyage';

const voyage = (reference: string) => ({ id: 'v-1', reference, status: 'planned' }) as Voyage;

describe('the voyage for its form', () => {
  let server: LoopbackServer;
  beforeAll(async () => {
    server = await startLoopbackServer();
    server.handle((request, response) =>
      request.path === '/api/voyages/v-1' ? json(response, 200, voyage('service')) : json(response, 404, { error: { code: 'NOT_FOUND', message: 'Voyage introuvable' } }),
    );
  });
  afterAll(() => server.close());
  beforeEach(() => queryClient.clear());

  const reachable = (yes: boolean) => setBaseResolver(createBaseResolver({ candidates: [yes ? server.origin : 'http://127.0.0.1:9'] }));
  const formCopy = () => queryClient.getQueryData(voyageEditQueryOptions('v-1').queryKey);

  it.each<[string, boolean, Voyage | undefined, Voyage | undefined, string]>([
    ['the service answers', true, voyage('sheet'), voyage('card'), 'service'],
    ['offline: the sheet this device read', false, voyage('sheet'), voyage('card'), 'sheet'],
    ['offline: the card shown', false, undefined, voyage('card'), 'card'],
  ])('%s', async (_name, online, sheet, card, reference) => {
    reachable(online);
    if (sheet) queryClient.setQueryData(voyageQueryOptions('v-1').queryKey, sheet);
    await expect(readVoyageForEdit('v-1', card)).resolves.toMatchObject({ reference });
    expect(formCopy()).toMatchObject({ reference });
  });

  it('raises a refusal, and the failure when nothing of the voyage is known here', async () => {
    reachable(true);
    await expect(readVoyageForEdit('v-2', voyage('card'))).rejects.toMatchObject({ status: 404 });
    reachable(false);
    await expect(readVoyageForEdit('v-1')).rejects.toBeInstanceOf(TypeError);
    expect(formCopy()).toBeUndefined();
  });
});
