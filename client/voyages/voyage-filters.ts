// The voyages list's filters and the page URL: the list writes its status, month and boat into
// its search parameters, so a link or a reload opens it on the same voyages. At opening the URL
// wins, then the status and month remembered on this PC; the boat is never remembered.
import { initialStatus, type ListStatus } from './voyage-card';

export interface VoyageFilters {
  status: ListStatus;
  month: string | null;
  boatId: string | null;
}

export interface RememberedFilters {
  status: string | null;
  month: string | null;
}

const isMonth = (value: string | null | undefined): value is string => !!value && /^\d{4}-(0[1-9]|1[0-2])$/.test(value);

/** The filters at opening, from the page's search parameters and what this PC remembers. */
export function filtersAtOpening(params: URLSearchParams, remembered: RememberedFilters): VoyageFilters {
  const month = params.has('month') ? params.get('month') : remembered.month;
  return {
    status: initialStatus(params.get('status'), remembered.status),
    month: isMonth(month) ? month : null,
    boatId: params.get('boat') || null,
  };
}

/** The search parameters showing the filters; parameters the list does not own are kept. */
export function filtersInUrl(current: URLSearchParams, filters: VoyageFilters): URLSearchParams {
  const next = new URLSearchParams(current);
  next.set('status', filters.status);
  if (filters.month) next.set('month', filters.month);
  else next.delete('month');
  if (filters.boatId) next.set('boat', filters.boatId);
  else next.delete('boat');
  return next;
}
