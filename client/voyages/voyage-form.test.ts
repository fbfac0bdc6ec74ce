import { describe, expect, it } from 'vitest';
import { adnPicked, adnTyped, cargoPicked, cargoTyped, voyageBody, type VoyageForm, voyageFormRefusal } from './voyage-form';

const kVoyageForm: VoyageForm = {
  boatId: 'b', reference: ' V-1 ', kind: 'voyage', departurePort: 'Rouen', arrivalPort: 'Paris', departurePlannedAt: '',
  arrivalPlannedAt: '', isBallast: false, cargoType: 'blé', cargoTonnagePlanned: '650,5', containerCount: '', draughtActualM: '',
  airDraughtCm: '', notes: '', cargoNstCode: null, cargoHsCode: null, adnName: '', cargoAdnUnNumber: null, cargoHazardCones: null,
  emergencyPhone: '', crewCountActual: '', compositionOverride: '',
};

describe('voyage body', () => {
  const form = kVoyageForm;
  it('sends null cargo for a ballast run and null ports for a day', () => {
    expect(voyageBody(form)).toMatchObject({ reference: 'V-1', cargoTonnagePlanned: 650.5, departurePort: 'Rouen' });
    expect(voyageBody({ ...form, isBallast: true })).toMatchObject({ cargoType: null, cargoTonnagePlanned: null, containerCount: null, transportContractId: null });
    expect(voyageBody({ ...form, kind: 'day' })).toMatchObject({ departurePort: null, arrivalPort: null });
  });
});

describe('declaration data in the voyage body', () => {
  const wheat = { code: '100199', nst_code: '01.1', name_fr: 'Blé tendre et méteil, autres' };
  const gasOil = {
    code: '1202-III', un_number: '1202', proper_shipping_name_fr: 'GAZOLE', hazard_class: '3', packing_group: 'III', hazard_cones: 0, notes: 'Bateau-citerne type N',
  };
  const petrol = { ...gasOil, code: '1203-II', un_number: '1203', proper_shipping_name_fr: 'ESSENCE', packing_group: 'II', hazard_cones: 1 };
  const body = (...patches: Partial<VoyageForm>[]) => voyageBody(Object.assign({ ...kVoyageForm }, ...patches));

  it.each([
    ['a picked suggestion gives the name and both codes', [cargoPicked(wheat)], { cargoType: 'Blé tendre et méteil, autres', cargoHsCode: '100199', cargoNstCode: '01.1' }],
    ['typing over a picked cargo drops both codes', [cargoPicked(wheat), cargoTyped('Blé tendre')], { cargoType: 'Blé tendre', cargoHsCode: null, cargoNstCode: null }],
    ['a code without NST group or name gives the code as name', [cargoPicked({ code: '2523' })], { cargoType: '2523', cargoHsCode: '2523', cargoNstCode: null }],
    ['a picked entry gives its UN number and cones', [adnPicked(petrol)], { cargoAdnUnNumber: '1203', cargoHazardCones: 1 }],
    ['the cones may be overridden', [adnPicked(petrol), { cargoHazardCones: 3 }], { cargoAdnUnNumber: '1203', cargoHazardCones: 3 }],
    ['an entry with no cones gives 0, not null', [adnPicked(gasOil)], { cargoAdnUnNumber: '1202', cargoHazardCones: 0 }],
    ['typing over a picked entry drops UN number and cones', [adnPicked(petrol), adnTyped('ESSENCE SP')], { cargoAdnUnNumber: null, cargoHazardCones: null }],
  ])('%s', (_name, patches, expected) => {
    expect(body(...patches)).toMatchObject(expected);
  });

  it('trims the texts and sends null for empty ones', () => {
    expect(body({ compositionOverride: '  1 automoteur + 2 barges ', emergencyPhone: ' +33 1 45 42 59 59 ', crewCountActual: '3' }))
      .toMatchObject({ compositionOverride: '1 automoteur + 2 barges', emergencyPhone: '+33 1 45 42 59 59', crewCountActual: 3 });
    expect(body({ compositionOverride: '   ', emergencyPhone: ' ', crewCountActual: '' }))
      .toMatchObject({ compositionOverride: null, emergencyPhone: null, crewCountActual: null });
  });

  it('keeps the goods codes and the dangerous goods of a ballast run, with no cargo name', () => {
    expect(body(cargoPicked(wheat), adnPicked(petrol), { isBallast: true, emergencyPhone: '112' }))
      .toMatchObject({ cargoType: null, cargoHsCode: '100199', cargoNstCode: '01.1', cargoAdnUnNumber: '1203', cargoHazardCones: 1 });
  });

  it.each([
    ['a UN number without emergency phone', [adnPicked(petrol)], 'voyages.form.declaration.phone_required'],
    ['a UN number with a blank phone', [adnPicked(petrol), { emergencyPhone: '  ' }], 'voyages.form.declaration.phone_required'],
    ['a UN number with a phone', [adnPicked(petrol), { emergencyPhone: '112' }], null],
    ['a ballast run, whose declaration is hidden', [adnPicked(petrol), { isBallast: true }], null],
    ['a missing boat goes first', [adnPicked(petrol), { boatId: '' }], 'voyages.form.required'],
  ])('refuses saving: %s', (_name, patches, refusal) => {
    expect(voyageFormRefusal(Object.assign({ ...kVoyageForm }, ...patches))?.key ?? null).toBe(refusal);
  });
});
