// The voyage form's values: the cargo and dangerous goods picked or typed, the check, the body.
import { parseNumber } from '../core/format/numbers';
import { instantOrNull, textOrNull } from '../core/format/text';
import type { Message } from '../core/i18n/message';
import type { AdnEntry } from './api/get-adn-entries';
import type { GoodsCode } from './api/get-goods-codes';

export interface VoyageForm {
  boatId: string;
  reference: string;
  kind: 'voyage' | 'day';
  departurePort: string;
  arrivalPort: string;
  departurePlannedAt: string;
  arrivalPlannedAt: string;
  isBallast: boolean;
  cargoType: string;
  cargoTonnagePlanned: string;
  containerCount: string;
  draughtActualM: string;
  airDraughtCm: string;
  notes: string;
  /** Goods codes, set only by picking a suggestion of the cargo field. */
  cargoNstCode: string | null;
  cargoHsCode: string | null;
  /** The text of the dangerous-goods field (not sent). */
  adnName: string;
  cargoAdnUnNumber: string | null;
  cargoHazardCones: number | null;
  emergencyPhone: string;
  crewCountActual: string;
  compositionOverride: string;
}

/** The cargo field typed by hand: the name only, no goods codes. */
export function cargoTyped(text: string): Pick<VoyageForm, 'cargoType' | 'cargoNstCode' | 'cargoHsCode'> {
  return { cargoType: text, cargoNstCode: null, cargoHsCode: null };
}

/** The name a goods-code suggestion shows and gives the cargo. */
export function goodsName(goods: GoodsCode): string {
  return goods.name_fr || goods.code;
}

export function cargoPicked(goods: GoodsCode): Pick<VoyageForm, 'cargoType' | 'cargoNstCode' | 'cargoHsCode'> {
  return { cargoType: goodsName(goods), cargoNstCode: goods.nst_code || null, cargoHsCode: goods.code || null };
}

/** The dangerous-goods field typed by hand: no UN number, no cones. */
export function adnTyped(text: string): Pick<VoyageForm, 'adnName' | 'cargoAdnUnNumber' | 'cargoHazardCones'> {
  return { adnName: text, cargoAdnUnNumber: null, cargoHazardCones: null };
}

export function adnPicked(entry: AdnEntry): Pick<VoyageForm, 'adnName' | 'cargoAdnUnNumber' | 'cargoHazardCones'> {
  return { adnName: entry.proper_shipping_name_fr, cargoAdnUnNumber: entry.un_number, cargoHazardCones: entry.hazard_cones ?? 0 };
}

/**
 * Boat and reference are required; so is the emergency phone of a dangerous cargo (a UN number
 * set on a voyage that is not a ballast run, whose declaration section is hidden).
 */
export function voyageFormRefusal(form: VoyageForm): Message | null {
  if (form.boatId === '' || form.reference.trim() === '') return { key: 'voyages.form.required' };
  if (!form.isBallast && form.cargoAdnUnNumber && form.emergencyPhone.trim() === '') return { key: 'voyages.form.declaration.phone_required' };
  return null;
}

export function voyageBody(form: VoyageForm): Record<string, unknown> {
  const ports = form.kind !== 'day';
  const cargo = !form.isBallast;
  return {
    boatId: form.boatId,
    reference: form.reference.trim(),
    kind: form.kind,
    departurePort: ports ? textOrNull(form.departurePort) : null,
    arrivalPort: ports ? textOrNull(form.arrivalPort) : null,
    departurePlannedAt: instantOrNull(form.departurePlannedAt),
    arrivalPlannedAt: instantOrNull(form.arrivalPlannedAt),
    isBallast: form.isBallast,
    cargoType: cargo ? textOrNull(form.cargoType) : null,
    cargoTonnagePlanned: cargo ? parseNumber(form.cargoTonnagePlanned) : null,
    containerCount: cargo ? parseNumber(form.containerCount) : null,
    ...(cargo ? {} : { transportContractId: null }),
    draughtActualM: parseNumber(form.draughtActualM),
    airDraughtCm: parseNumber(form.airDraughtCm),
    notes: textOrNull(form.notes),
    cargoNstCode: form.cargoNstCode,
    cargoHsCode: form.cargoHsCode,
    cargoAdnUnNumber: form.cargoAdnUnNumber,
    cargoHazardCones: form.cargoHazardCones,
    emergencyPhone: textOrNull(form.emergencyPhone),
    crewCountActual: parseNumber(form.crewCountActual),
    compositionOverride: textOrNull(form.compositionOverride),
  };
}
