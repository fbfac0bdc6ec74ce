// The shell's own reads: navigation counters, charter involvement, accountant-firm options, the
// boat bound to this PC and the running voyage. Each is a TanStack query; an endpoint that does
// not answer (404 while its subsystem is not there) leaves its figure unknown and hidden.
import { useQuery, type Query } from '@tanstack/react-query';
import { ApiError } from '../api/api-error';
import { apiFetch } from '../api/api-fetch';
import { hostStore, isDesktopHost } from '../host/bridge';
import type { CounterId } from './nav-items';
import { kAccountantFirm } from './nav-items';
import { useLiveChannelConnected } from './live-channel-state';

const kSecond = 1_000;
const kMinute = 60 * kSecond;

interface CounterSpec {
  key: readonly unknown[];
  read(): Promise<number>;
  staleTime?: number;
  every(liveConnected: boolean): number | false;
}

async function countOf(path: string, field: string): Promise<number> {
  const answer = await apiFetch<Record<string, unknown>>(path);
  const value = answer?.[field];
  return typeof value === 'number' ? value : 0;
}

async function pendingCharterShares(): Promise<number> {
  const [contracts, requests] = await Promise.all([
    apiFetch<{ contracts?: { charter_offer_status?: string }[] }>('/api/charter/received-contracts'),
    apiFetch<{ requests?: unknown[] }>('/api/charter/incoming-requests'),
  ]);
  const offers = (contracts?.contracts ?? []).filter((c) => c.charter_offer_status === 'pending').length;
  return offers + (requests?.requests?.length ?? 0);
}

export const kCounters: Record<CounterId, CounterSpec> = {
  messages: {
    key: ['nav-counter', 'messages'],
    read: () => countOf('/api/messaging/unread-count', 'unread_count'),
    every: (live) => (live ? 30 * kSecond : 10 * kSecond),
  },
  alerts: { key: ['nav-counter', 'alerts'], read: () => countOf('/api/alerts/count', 'count'), staleTime: kMinute, every: () => 5 * kMinute },
  vigie: { key: ['nav-counter', 'vigie'], read: () => countOf('/api/vigie/unseen-count', 'count'), staleTime: kMinute, every: () => 2 * kMinute },
  annonces: { key: ['nav-counter', 'annonces'], read: () => countOf('/api/annonces/unseen-count', 'count'), staleTime: kMinute, every: () => 2 * kMinute },
  // Keys beginning with "charter" are never written to the stored cache.
  charterShares: { key: ['charter-nav-counter', 'shares'], read: pendingCharterShares, staleTime: 30 * kSecond, every: () => false },
};

/** An endpoint the service does not have (yet) is not asked again while the page lives. */
export function isMissingEndpoint(error: unknown): boolean {
  return error instanceof ApiError && (error.status === 404 || error.status === 405);
}

function pollEvery(every: number | false) {
  return (query: Query<number, Error, number, readonly unknown[]>) => (isMissingEndpoint(query.state.error) ? false : every);
}

/** The counter's value, or undefined while unknown (not answered, failed). */
export function useCounter(id: CounterId | undefined): number | undefined {
  const live = useLiveChannelConnected();
  const counter = id ? kCounters[id] : null;
  const query = useQuery({
    queryKey: counter?.key ?? ['nav-counter', 'none'],
    queryFn: () => counter!.read(),
    enabled: !!counter,
    staleTime: counter?.staleTime,
    refetchInterval: pollEvery(counter ? counter.every(live) : false),
    retry: false,
  });
  return query.data;
}

export interface CharterInvolvement {
  involved?: boolean;
  receives_availability?: boolean;
}

export function useCharterInvolvement(enabled: boolean): CharterInvolvement | null {
  const query = useQuery({
    queryKey: ['charter', 'involved'],
    queryFn: () => apiFetch<CharterInvolvement>('/api/charter/involved'),
    staleTime: kMinute,
    enabled,
    retry: false,
  });
  return query.data ?? null;
}

/** The options of the accountant-firm link (never asked by the accountant firms themselves). */
export function useFirmOptions(orgType: string | null, enabled: boolean): Record<string, unknown> | null {
  const query = useQuery({
    queryKey: ['accountant', 'firm-options'],
    queryFn: async () => {
      const answer = await apiFetch<Record<string, unknown>>('/api/accountant/firm-options');
      const options = answer?.options;
      return (typeof options === 'object' && options !== null ? options : answer) as Record<string, unknown>;
    },
    staleTime: 5 * kMinute,
    enabled: enabled && orgType !== kAccountantFirm,
    retry: false,
  });
  return query.data ?? null;
}

interface StoredIdentity {
  boatId?: string | null;
  boatName?: string | null;
}

/** The boat this PC belongs to (the host's "machine.json", key "device"); null elsewhere. */
export function useBoundBoatId(userId: string | null): string | null {
  const query = useQuery({
    queryKey: ['machine-identity', userId],
    queryFn: async () => (await hostStore.get<StoredIdentity>('machine.json', 'device')) ?? {},
    enabled: !!userId && isDesktopHost(),
    staleTime: Infinity,
    retry: false,
  });
  return query.data?.boatId ?? null;
}

export interface ActiveVoyage {
  id: string;
  reference?: string;
  departure_port?: string | null;
  arrival_port?: string | null;
}

export interface VoyageNotices {
  status?: string;
  items?: unknown[];
}

export function useActiveVoyage(boatId: string | null): ActiveVoyage | null {
  const query = useQuery({
    queryKey: ['voyages', 'active', boatId],
    queryFn: async () => {
      const answer = await apiFetch<{ voyage?: ActiveVoyage | null } & Partial<ActiveVoyage>>('/api/voyages/active', { query: { boatId } });
      const voyage = (answer && 'voyage' in answer ? answer.voyage : answer) as Partial<ActiveVoyage> | null | undefined;
      return voyage?.id ? (voyage as ActiveVoyage) : null;
    },
    enabled: !!boatId,
    staleTime: 15 * kSecond,
    retry: false,
  });
  return query.data ?? null;
}

export function useVoyageNotices(voyageId: string | null, language: string): VoyageNotices | null {
  const query = useQuery({
    queryKey: ['voyages', voyageId, 'notices', language],
    queryFn: () => apiFetch<VoyageNotices>(`/api/voyages/${encodeURIComponent(voyageId!)}/notices`, { query: { lang: language } }),
    enabled: !!voyageId,
    staleTime: 5 * kMinute,
    retry: false,
  });
  return query.data ?? null;
}
