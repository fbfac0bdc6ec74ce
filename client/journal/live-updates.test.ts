import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it } from 'vitest';
import { kActiveVoyageKey } from '../voyages';
import { applyLiveMessage } from './live-updates';

describe('applyLiveMessage', () => {
  it("marks that voyage's reads and the running voyages stale, and nothing of another voyage", async () => {
    const client = new QueryClient();
    const keys = [['voyage', 'V1'], ['voyage-events', 'V1'], ['voyage-lock-progress', 'V1'], ['voyage-progress', 'V1'], ['voyage-bridge-check', 'V1'], ['voyage-events', 'V2'], [...kActiveVoyageKey, 'B1'], ['voyage-stops', 'V1']];
    for (const key of keys) client.setQueryData(key, { ok: true });
    await applyLiveMessage(client, { type: 'voyage_changed', voyage_id: 'V1' });
    await applyLiveMessage(client, { type: 'boat_position', voyage_id: 'V2' });
    expect(keys.map((key) => client.getQueryState(key)?.isInvalidated)).toEqual([true, true, true, true, true, false, true, false]);
  });
});
