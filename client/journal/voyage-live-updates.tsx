// Mounted once in the signed-in frame: the live channel's voyage messages reach the query cache.
import { useEffect } from 'react';
import { queryClient } from '../core/api/query-cache';
import { liveSocket } from '../core/session/session';
import { applyLiveMessage } from './live-updates';

export function VoyageLiveUpdates() {
  useEffect(() => liveSocket.subscribe((message) => void applyLiveMessage(queryClient, message)), []);
  return null;
}
