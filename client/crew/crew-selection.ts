// The crew chosen in the start or edit dialog: who is aboard and who is captain. One action
// union and a pure reducer: the prefill (once), checking and unchecking members, naming the
// captain. Unchecking the captain makes the first remaining member captain; checking someone
// while there is no captain makes them captain.
import type { CrewSession, EligibleMember } from './crew-types';
import { personName } from './crew-types';

export interface CrewSelection {
  selected: string[];
  captain: string | null;
  place: string;
  prefilled: boolean;
  /** The day of the session the prefill came from, when it came from one. */
  prefilledFrom: string | null;
}

export type CrewSelectionAction =
  | { type: 'prefill'; last: CrewSession | null | undefined; currentUserId: string | null; eligible: readonly EligibleMember[] }
  | { type: 'toggle'; userId: string }
  | { type: 'captain'; userId: string }
  | { type: 'place'; value: string };

export const kEmptySelection: CrewSelection = { selected: [], captain: null, place: '', prefilled: false, prefilledFrom: null };

/** The open session as the edit dialog starts from it. */
export function selectionOfSession(session: CrewSession): CrewSelection {
  const present = session.members.filter((m) => !m.left_at).map((m) => m.user_id);
  return { selected: present, captain: session.captain_user_id, place: session.start_location_name ?? '', prefilled: true, prefilledFrom: null };
}

function prefill(action: Extract<CrewSelectionAction, { type: 'prefill' }>): CrewSelection {
  const known = new Set(action.eligible.map((m) => m.id));
  const lastMembers = (action.last?.members ?? []).filter((m) => !m.left_at && (known.size === 0 || known.has(m.user_id))).map((m) => m.user_id);
  const selected = lastMembers.length > 0 ? lastMembers : action.currentUserId ? [action.currentUserId] : [];
  const lastCaptain = action.last?.captain_user_id ?? null;
  const captain =
    (lastCaptain && selected.includes(lastCaptain) ? lastCaptain : null) ??
    (action.currentUserId && selected.includes(action.currentUserId) ? action.currentUserId : null) ??
    selected[0] ??
    null;
  return {
    selected,
    captain,
    place: action.last?.end_location_name ?? '',
    prefilled: true,
    prefilledFrom: lastMembers.length > 0 ? (action.last?.started_at ?? null) : null,
  };
}

export function crewSelectionReducer(state: CrewSelection, action: CrewSelectionAction): CrewSelection {
  switch (action.type) {
    case 'prefill':
      return state.prefilled ? state : prefill(action);
    case 'toggle': {
      if (state.selected.includes(action.userId)) {
        const selected = state.selected.filter((id) => id !== action.userId);
        return { ...state, selected, captain: state.captain === action.userId ? (selected[0] ?? null) : state.captain };
      }
      return { ...state, selected: [...state.selected, action.userId], captain: state.captain ?? action.userId };
    }
    case 'captain':
      return state.selected.includes(action.userId) ? { ...state, captain: action.userId } : state;
    case 'place':
      return { ...state, place: action.value };
  }
}

/** "Enregistrer" needs a member and a captain among the selected. */
export function canSave(state: CrewSelection): boolean {
  return state.selected.length > 0 && !!state.captain && state.selected.includes(state.captain);
}

/** Captain first, then the selected members, then the others, by name within each group. */
export function orderedMembers(eligible: readonly EligibleMember[], state: CrewSelection): EligibleMember[] {
  const rank = (m: EligibleMember) => (m.id === state.captain ? 0 : state.selected.includes(m.id) ? 1 : 2);
  const name = (m: EligibleMember) => (personName(m) ?? '').toLocaleLowerCase();
  return [...eligible].sort((a, b) => rank(a) - rank(b) || name(a).localeCompare(name(b)));
}
