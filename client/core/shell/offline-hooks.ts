// React views of the offline machinery: online flag, pending count, sync status.
import { useEffect, useState } from 'react';
import { getSyncStatus, isOnline, pendingCount, subscribeOnline, subscribeQueue, subscribeSyncStatus, type SyncState } from '../offline/offline';

export function useOnline(): boolean {
  const [online, setOnline] = useState(isOnline);
  useEffect(() => subscribeOnline(setOnline), []);
  return online;
}

export function usePendingCount(): number {
  const [count, setCount] = useState(pendingCount);
  useEffect(() => {
    setCount(pendingCount());
    return subscribeQueue(() => setCount(pendingCount()));
  }, []);
  return count;
}

export function useSyncStatus(): { status: SyncState; message?: string } {
  const [value, setValue] = useState(getSyncStatus);
  useEffect(() => subscribeSyncStatus((status, message) => setValue({ status, message })), []);
  return value;
}
