// What a message of the live channel changes in the query cache: "voyage_changed" marks the
// voyage's reads stale (those in use are read again) and every cached running voyage.
import type { QueryClient } from '@tanstack/react-query';
import type { LiveMessage } from '../core/session/live-socket';
import { kActiveVoyageKey } from '../voyages';

const kVoyageReads = ['voyage', 'voyage-events', 'voyage-detected-events', 'voyage-lock-progress', 'voyage-bridge-check', 'voyage-progress'];

export async function applyLiveMessage(client: QueryClient, message: LiveMessage): Promise<void> {
  if (message.type !== 'voyage_changed' || typeof message.voyage_id !== 'string') return;
  const id = message.voyage_id;
  await Promise.all([
    ...kVoyageReads.map((family) => client.invalidateQueries({ queryKey: [family, id] })),
    client.invalidateQueries({ queryKey: kActiveVoyageKey }),
  ]);
}
