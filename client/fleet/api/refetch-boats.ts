// After any boat write: the lists and the sheets are read again.
import type { QueryClient } from '@tanstack/react-query';
import { queryClient } from '../../core/api/query-cache';
import { kBoatKey } from './get-boat';
import { kBoatsKey } from './get-boats';

export async function refetchBoats(client: QueryClient = queryClient): Promise<void> {
  await Promise.all([
    client.invalidateQueries({ queryKey: kBoatsKey }),
    client.invalidateQueries({ queryKey: kBoatKey }),
  ]);
}
