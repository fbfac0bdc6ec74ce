// Marks the queries under a key stale and refetches the ones in use. The key comes from the
// endpoint file that reads it (its queryOptions, or the prefix it exports for its family).
import { queryClient } from './query-cache';

export async function invalidate(key: readonly unknown[]): Promise<void> {
  await queryClient.invalidateQueries({ queryKey: key });
}
