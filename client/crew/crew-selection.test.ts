import { describe, expect, it } from 'vitest';
import type { CrewSession, EligibleMember } from './crew-types';
import { canSave, crewSelectionReducer, kEmptySelection, orderedMembers, type CrewSelection, type CrewSelectionAction } from './crew-selection';

const member = (id: string, first: string, last = ''): EligibleMember => ({ id, first_name: first, last_name: last, email: `${id}@x.test` });
const eligible = [member('a', 'Anne'), member('b', 'Bruno'), member('c', 'Chloé'), member('me', 'Moi')];

function last(members: string[], captain: string, left: string[] = []): CrewSession {
  return {
    id: 's', started_at: '2026-03-13T06:00:00Z', ended_at: '2026-03-13T18:00:00Z', end_reason: null, captain_user_id: captain,
    start_location_name: 'Rouen', end_location_name: 'Poses',
    members: members.map((id) => ({ user_id: id, first_name: id, last_name: null, email: null, joined_at: null, left_at: left.includes(id) ? '2026-03-13T12:00:00Z' : null, replaced_by_user_id: null })),
  };
}

const apply = (actions: CrewSelectionAction[], from: CrewSelection = kEmptySelection) => actions.reduce(crewSelectionReducer, from);
const prefill = (session: CrewSession | null): CrewSelectionAction => ({ type: 'prefill', last: session, currentUserId: 'me', eligible });

describe('the crew selection of the start dialog', () => {
  it.each<[string, CrewSession | null, string[], string | null, string]>([
    ['the last crew with its captain', last(['a', 'b'], 'b'), ['a', 'b'], 'b', 'Poses'],
    ['the current user when the last captain is gone', last(['a', 'me'], 'x'), ['a', 'me'], 'me', 'Poses'],
    ['the first member otherwise', last(['b', 'c'], 'x'), ['b', 'c'], 'b', 'Poses'],
    ['without members who left', last(['a', 'b'], 'a', ['a']), ['b'], 'b', 'Poses'],
    ['the current user without a last session', null, ['me'], 'me', ''],
  ])('prefills %s', (_name, session, selected, captain, place) => {
    const state = apply([prefill(session)]);
    expect(state).toMatchObject({ selected, captain, place });
  });

  it('prefills only once', () => {
    const state = apply([prefill(last(['a'], 'a')), { type: 'toggle', userId: 'b' }, prefill(last(['c'], 'c'))]);
    expect(state.selected).toEqual(['a', 'b']);
  });

  it('moves the captaincy when the captain is unchecked, and gives it to the first checked', () => {
    let state = apply([prefill(last(['a', 'b', 'c'], 'a')), { type: 'toggle', userId: 'a' }]);
    expect(state.captain).toBe('b');
    state = apply([{ type: 'toggle', userId: 'b' }, { type: 'toggle', userId: 'c' }], state);
    expect(state).toMatchObject({ selected: [], captain: null });
    expect(canSave(state)).toBe(false);
    state = apply([{ type: 'toggle', userId: 'me' }, { type: 'toggle', userId: 'a' }], state);
    expect(state).toMatchObject({ selected: ['me', 'a'], captain: 'me' });
    expect(canSave(state)).toBe(true);
  });

  it('names a captain among the selected only', () => {
    const state = apply([prefill(last(['a', 'b'], 'a')), { type: 'captain', userId: 'c' }, { type: 'captain', userId: 'b' }]);
    expect(state.captain).toBe('b');
  });

  it('orders the captain, the selected, then the others, by name', () => {
    const state = apply([prefill(last(['me', 'c', 'b'], 'me'))]);
    expect(orderedMembers(eligible, state).map((m) => m.id)).toEqual(['me', 'b', 'c', 'a']);
  });
});
