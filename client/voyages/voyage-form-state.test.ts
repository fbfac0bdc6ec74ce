import { describe, expect, it } from 'vitest';
import { initialVoyageFormState, placeFields, voyageFormReducer, type VoyageFormAction, type VoyageFormState } from './voyage-form-state';
import type { DraftStop } from './voyage-stops';
import type { Voyage } from './voyage-types';

const kRouen = { name: 'Rouen', locode: 'FRURO', source: 'euris' };
const draft = (id: string): DraftStop => ({ body: { id }, stop: { id, sequence: 1, stop_type: 'loading', port: id, planned_at: null } });

const run = (actions: VoyageFormAction[], from: VoyageFormState = initialVoyageFormState(null)) => actions.reduce(voyageFormReducer, from);

describe('the voyage dialog state', () => {
  it('opens a new voyage on the ways to start it and an existing one on its form, with its values', () => {
    expect(initialVoyageFormState(null)).toMatchObject({ step: 'choice', saving: false, error: null, drafts: [], form: { kind: 'voyage', boatId: '' } });
    const voyage = { id: 'v', reference: 'V-1', kind: 'day', boat_id: 'b', cargo_tonnage_planned: 650.5, cargo_type: 'Gazole', cargo_adn_un_number: '1202' } as Voyage;
    expect(initialVoyageFormState(voyage)).toMatchObject({
      step: 'form',
      form: { reference: 'V-1', kind: 'day', boatId: 'b', cargoTonnagePlanned: '650,5', adnName: 'Gazole', cargoAdnUnNumber: '1202' },
    });
  });

  it.each<[string, VoyageFormAction[], Partial<VoyageFormState> | Record<string, unknown>]>([
    ['a day picked among the ways', [{ type: 'picked-way', step: 'form', kind: 'day' }], { step: 'form', form: expect.objectContaining({ kind: 'day' }) }],
    ['a way without a kind keeps the kind', [{ type: 'picked-way', step: 'pdf' }], { step: 'pdf', form: expect.objectContaining({ kind: 'voyage' }) }],
    ['back to the ways', [{ type: 'picked-way', step: 'form', kind: 'day' }, { type: 'back' }], { step: 'choice', form: expect.objectContaining({ kind: 'day' }) }],
    ['a port picked from the suggestions', [{ type: 'port-picked', side: 'departure', port: 'Rouen', place: kRouen }],
      { form: expect.objectContaining({ departurePort: 'Rouen', arrivalPort: '' }), picked: { departure: kRouen, arrival: null } }],
    ['a port typed over a picked one', [{ type: 'port-picked', side: 'arrival', port: 'Rouen', place: kRouen }, { type: 'port-picked', side: 'arrival', port: 'Rou', place: null }],
      { form: expect.objectContaining({ arrivalPort: 'Rou' }), picked: { departure: null, arrival: null } }],
    ['the proposed reference on an empty field', [{ type: 'reference-proposed', reference: 'V-26-0001' }], { form: expect.objectContaining({ reference: 'V-26-0001' }) }],
    ['a reference typed before the proposal', [{ type: 'edited', patch: { reference: 'MINE' } }, { type: 'reference-proposed', reference: 'V-26-0001' }],
      { form: expect.objectContaining({ reference: 'MINE' }) }],
    ['the bound boat on an empty choice', [{ type: 'bound-boat-found', boatId: 'b-1' }], { boatOffered: true, form: expect.objectContaining({ boatId: 'b-1' }) }],
    ['the bound boat offered once only', [{ type: 'bound-boat-found', boatId: 'b-1' }, { type: 'edited', patch: { boatId: '' } }, { type: 'bound-boat-found', boatId: 'b-1' }],
      { form: expect.objectContaining({ boatId: '' }) }],
    ['a boat chosen before the bound one is known', [{ type: 'edited', patch: { boatId: 'b-2' } }, { type: 'bound-boat-found', boatId: 'b-1' }],
      { boatOffered: true, form: expect.objectContaining({ boatId: 'b-2' }) }],
    ['a refusal before saving', [{ type: 'refused', error: 'Champs requis' }], { error: 'Champs requis', saving: false }],
    ['a save clears the last error', [{ type: 'refused', error: 'Champs requis' }, { type: 'save-started' }], { error: null, saving: true }],
    ['a failed save', [{ type: 'save-started' }, { type: 'save-failed', error: 'Service injoignable' }, { type: 'save-ended' }], { error: 'Service injoignable', saving: false }],
    ['a refusal shown on its field', [{ type: 'save-started' }, { type: 'save-failed', error: null, fields: { reference: 'Déjà utilisée' } }, { type: 'save-ended' }], { error: null, fieldErrors: { reference: 'Déjà utilisée' }, saving: false }],
    ['a new save clears the fields\' refusals', [{ type: 'save-failed', error: null, fields: { reference: 'Déjà utilisée' } }, { type: 'save-started' }], { fieldErrors: {}, saving: true }],
    ['refused stops kept for a correction', [{ type: 'drafts-changed', drafts: [draft('a'), draft('b')] }, { type: 'save-started' }, { type: 'stops-refused', kept: [draft('b')], error: '1 escale refusée' }, { type: 'save-ended' }],
      { drafts: [draft('b')], error: '1 escale refusée', saving: false }],
  ])('%s', (_what, actions, expected) => {
    expect(run(actions)).toMatchObject(expected);
  });

  it('leaves the state it is given untouched', () => {
    const before = initialVoyageFormState(null);
    const copy = structuredClone(before);
    run([{ type: 'edited', patch: { notes: 'x' } }, { type: 'port-picked', side: 'departure', port: 'Rouen', place: kRouen }, { type: 'save-started' }], before);
    expect(before).toEqual(copy);
  });

  it('sends the place codes of the ports picked from a source only', () => {
    expect(placeFields({ departure: kRouen, arrival: { name: 'Paris' } })).toEqual({ departurePlaceCode: 'FRURO', departurePlaceSource: 'euris' });
    expect(placeFields({ departure: null, arrival: { name: 'Conflans', source: 'nominatim' } })).toEqual({ arrivalPlaceCode: '', arrivalPlaceSource: 'nominatim' });
  });
});
