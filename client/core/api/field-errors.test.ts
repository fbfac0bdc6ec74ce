import { afterEach, describe, expect, it } from 'vitest';
import { applyLanguage, type Language } from '../i18n/i18n';
import { apiErrorFromBody, ApiError } from './api-error';
import { fieldTable, formErrors, type FormFieldMap } from './field-errors';

// The readings dialog's map: the main counter under "hours", each engine of the list on its own field.
const readings: FormFieldMap = fieldTable(
  { engineHoursStart: 'hours', fuelTankLevelLiters: 'fuel' },
  (wire) => (wire.startsWith('engineReadings.') ? `engine-${wire.slice('engineReadings.'.length)}` : null),
  (wire) => (wire === 'engineReadings' ? 'Relevés moteurs' : null),
);

const validation = (details: Record<string, unknown>) => new ApiError(422, 'VALIDATION_ERROR', 'Certains champs sont invalides.', details);

describe('an error placed on a form', () => {
  it.each<[string, unknown, FormFieldMap | undefined, Record<string, string>, string | null]>([
    [
      'every message on its field: nothing under the form',
      validation({ engineHoursStart: ['Moteur bâbord : 38 236 h est inférieur au dernier relevé (38 250,5 h).'], 'engineReadings.e2': ['trop bas'] }),
      readings,
      { hours: 'Moteur bâbord : 38 236 h est inférieur au dernier relevé (38 250,5 h).', 'engine-e2': 'trop bas' },
      null,
    ],
    [
      'a field the form does not show, under the form with the form\'s label, never the wire name',
      validation({ engineReadings: ['Moteur inconnu pour ce bateau.'], fuelTankLevelLiters: ['Doit être positif', 'ou nul'] }),
      readings,
      { fuel: 'Doit être positif, ou nul' },
      'Certains champs sont invalides. — Relevés moteurs : Moteur inconnu pour ce bateau.',
    ],
    [
      'without a label of the form, the common label',
      validation({ boat_id: ['Bateau inconnu'] }),
      fieldTable({}),
      {},
      'Certains champs sont invalides. — Bateau : Bateau inconnu',
    ],
    [
      'a conflict naming its field goes on that field',
      new ApiError(409, 'CLAIMED_BY_OTHER_ORG', 'ENI déjà revendiqué par une autre organisation.', { type: 'claimed', field: 'eni' }),
      fieldTable({ eni: 'eni' }),
      { eni: 'ENI déjà revendiqué par une autre organisation.' },
      null,
    ],
    [
      'a conflict whose field the form lacks stays under the form',
      new ApiError(409, 'CLAIMED_BY_OTHER_ORG', 'MMSI déjà revendiqué par une autre organisation.', { field: 'mmsi' }),
      fieldTable({ eni: 'eni' }),
      {},
      'MMSI déjà revendiqué par une autre organisation.',
    ],
    ['a refusal without fields', new ApiError(409, 'VOYAGE_ALREADY_IN_PROGRESS', 'Le voyage V-1 est déjà en cours.'), readings, {}, 'Le voyage V-1 est déjà en cours.'],
    ['no connection', new TypeError('Failed to fetch'), readings, {}, 'Failed to fetch'],
    ['anything else', 'oops', readings, {}, 'Erreur'],
  ])('%s', (_name, err, map, fields, summary) => {
    expect(formErrors(err, map)).toEqual({ fields, summary });
  });
});

describe('known refusals in the interface language', () => {
  afterEach(async () => {
    await applyLanguage('fr');
  });

  it.each<[Language, string, string, string]>([
    ['fr', 'ALREADY_IN_ORG', '{"field":"eni","boat_name":"Le Vaillant"}', 'Cet ENI est déjà celui du bateau « Le Vaillant » de votre flotte.'],
    ['fr', 'ALREADY_IN_ORG', '{"field":"mmsi","boat_name":"Oise"}', 'Ce MMSI est déjà celui du bateau « Oise » de votre flotte.'],
    ['en', 'ALREADY_IN_ORG', '{"field":"eni","boat_name":"Le Vaillant"}', 'This ENI is already that of the boat “Le Vaillant” in your fleet.'],
    ['de', 'VOYAGE_ALREADY_IN_PROGRESS', '{"reference":"V-26-0103"}', 'Die Reise V-26-0103 läuft auf diesem Schiff bereits. Beenden Sie sie, bevor Sie eine neue beginnen.'],
    ['es', 'CLAIMED_BY_OTHER_ORG', '{"field":"eni"}', 'ENI ya reivindicado por otra organización.'],
    ['en', 'VOYAGE_FIELDS_FROZEN', '{"fields":["boatId"],"reason":"chartered"}', "The contract, boat, ports and cargo are set by the charterer's contract."],
    ['nl', 'VOYAGE_CLOSED', '{"status":"cancelled"}', 'Deze reis is geannuleerd: de stops en de route liggen vast.'],
    ['it', 'VOYAGE_CLOSED', '{"status":"archived"}', 'Questo viaggio è chiuso: scali e itinerario sono bloccati.'],
  ])('%s %s %s', async (language, code, details, text) => {
    await applyLanguage(language);
    const err = apiErrorFromBody(409, `{"error":{"code":"${code}","message":"texte du service","details":${details}}}`);
    expect(err.message).toBe(text);
  });
});

describe('field messages the service coded, in the interface language', () => {
  afterEach(async () => {
    await applyLanguage('fr');
  });

  const body = JSON.stringify({
    error: {
      code: 'VALIDATION_ERROR',
      message: 'Certains champs sont invalides.',
      details: {
        label: ['Ce champ est obligatoire.'],
        tonnage: ['Doit être au plus 1500.5.', 'Inférieur au dernier relevé (10 h).'],
        eni: ['Règle nouvelle.'],
      },
      field_codes: { label: [{ code: 'required' }], tonnage: [{ code: 'at_most', max: 1500.5 }, null], eni: [{ code: 'a_code_this_client_lacks' }] },
    },
  });

  it.each<[Language, Record<string, string[]>]>([
    ['fr', { label: ['Ce champ est obligatoire.'], tonnage: ['Doit être au plus 1\u202f500,5.', 'Inférieur au dernier relevé (10 h).'], eni: ['Règle nouvelle.'] }],
    ['en', { label: ['This field is required.'], tonnage: ['Must be at most 1,500.5.', 'Inférieur au dernier relevé (10 h).'], eni: ['Règle nouvelle.'] }],
    ['de', { label: ['Dieses Feld ist erforderlich.'], tonnage: ['Darf höchstens 1.500,5 sein.', 'Inférieur au dernier relevé (10 h).'], eni: ['Règle nouvelle.'] }],
  ])('%s: coded messages translated, the others as the service wrote them', async (language, details) => {
    await applyLanguage(language);
    const err = apiErrorFromBody(422, body);
    expect(err.details).toEqual(details);
  });

  it('codes that do not line up with the messages change nothing', async () => {
    await applyLanguage('en');
    const err = apiErrorFromBody(422, '{"error":{"code":"VALIDATION_ERROR","message":"m","details":{"a":["Texte."]},"field_codes":{"a":"required","b":[{"code":"required"}]}}}');
    expect(err.details).toEqual({ a: ['Texte.'] });
  });
});
