import { describe, expect, it } from 'vitest';
import type { VoyageEvent } from '../voyages';
import { engineFields, initialReadings, type ReadingEngine } from './engine-fields';
import { buildEditBody, buildEventBody } from './event-body';

const main: ReadingEngine = { id: 'm', label: 'Principal', is_main: true, is_propulsion: true, tracks_hours: true };
const port: ReadingEngine = { id: 'p', label: 'Bâbord', is_propulsion: true, tracks_hours: true };
const genset: ReadingEngine = { id: 'g', label: 'Groupe', tracks_hours: true };
const bowThruster: ReadingEngine = { id: 'b', label: 'Propulseur', is_propulsion: true, tracks_hours: false };

describe('engineFields', () => {
  it.each([
    ['a start: propulsion engines with a counter, the main one named', [main, port, genset, bowThruster], 'phase', 'm', ['p'], { key: 'journal.capture.counter_of', values: { name: 'Principal' } }],
    ['a mooring: hour-tracking engines', [main, port, genset, bowThruster], 'mooring', 'm', ['p', 'g'], { key: 'journal.capture.counter_of', values: { name: 'Principal' } }],
    ['a single main engine: the plain label', [main, bowThruster], 'mooring', 'm', [], { key: 'journal.capture.engine_hours' }],
    ['no main engine: every engine its own field', [port, genset], 'mooring', null, ['p', 'g'], { key: 'journal.capture.engine_hours' }],
    ['a start without a main engine', [port], 'phase', null, ['p'], { key: 'journal.edit.engine_hours' }],
  ] as const)('%s', (_, engines, purpose, mainId, otherIds, label) => {
    const set = engineFields(engines, purpose);
    expect(set.main?.id ?? null).toBe(mainId);
    expect(set.others.map((e) => e.id)).toEqual(otherIds);
    expect(set.mainLabel).toEqual(label);
  });
});

describe('initialReadings', () => {
  const voyage = { engine_hours_start: 1000, engine_hours_end: '1012.5', fuel_tank_level_start_liters: 9000, fuel_tank_level_end_liters: null };
  const recorded = [{ boat_engine_id: 'm', hours: 1000 }, { boat_engine_id: 'p', hours: 801.5 }];
  it.each([
    ['a start opens with the voyage\'s start readings', { event_type: 'voyage_start', engine_hours: 999, engine_readings: recorded }, { engineHours: '1000', tankLevel: '9000', readings: [{ engineId: 'p', value: '801.5' }] }],
    ['an end falls back on the event for what the voyage lacks', { event_type: 'voyage_end', fuel_tank_level_liters: 4200 }, { engineHours: '1012.5', tankLevel: '4200', readings: [{ engineId: 'p', value: '' }] }],
    ['a mooring opens with its own readings', { event_type: 'mooring', engine_hours: 1005, engine_readings: recorded }, { engineHours: '1005', tankLevel: '', readings: [{ engineId: 'p', value: '801.5' }] }],
  ] as const)('%s', (_, event, expected) => {
    expect(initialReadings(event as VoyageEvent, voyage, [port])).toEqual(expected);
  });
});

describe('the readings sent', () => {
  const edit = {
    eventAt: '2026-05-04T08:30:00.000Z', note: '', tons: '', boxes: '', waitMinutes: '', fuelLiters: '', incidentType: '', incidentParty: '',
    mooringReason: 'en_attente', mooringLocation: 'Sens', engineHours: '1002,5', tankLevel: '', photoUrls: [],
  };
  it('an edited start or mooring sends each other engine read, the empty and unreadable ones left out', () => {
    const readings = [{ engineId: 'p', value: '801,5' }, { engineId: 'g', value: '' }, { engineId: 'x', value: '-3' }];
    for (const type of ['voyage_start', 'voyage_end', 'mooring']) {
      expect(buildEditBody({ event_type: type }, { ...edit, readings })).toMatchObject({ engineHours: 1002.5, engineReadings: [{ boat_engine_id: 'p', hours: 801.5 }] });
    }
    // Fields not shown (engines unknown offline): the stored readings are left alone.
    expect(buildEditBody({ event_type: 'voyage_start' }, edit)).not.toHaveProperty('engineReadings');
    expect(buildEditBody({ event_type: 'note' }, { ...edit, readings })).not.toHaveProperty('engineReadings');
  });

  it('a mooring sends one reading per other hour-tracking engine beside the main hours', () => {
    const body = buildEventBody({
      id: 'e', eventType: 'mooring', eventAt: edit.eventAt, note: '',
      mooring: { reason: 'arret_nuit', location: ' Sens ', engineHours: '1005', tankLevel: '', readings: [{ engineId: 'p', value: '803' }, { engineId: 'g', value: '' }] },
    });
    expect(body).toMatchObject({ mooringReason: 'arret_nuit', mooringLocation: 'Sens', engineHours: 1005, engineReadings: [{ boat_engine_id: 'p', hours: 803 }], fuelTankLevelLiters: null });
  });
});
