// The stop form: its check and the body it sends.
import { parseNumber } from '../core/format/numbers';
import { instantOrNull, textOrNull } from '../core/format/text';
import type { Message } from '../core/i18n/message';
import type { StopType } from './voyage-types';

export interface StopForm {
  stopType: StopType;
  port: string;
  eurisIsrs: string | null;
  plannedAt: string;
  actualAt: string;
  cargoType: string;
  cargoTonnageT: string;
  cargoContainerCount: string;
  cargoDescription: string;
  loiPlancheHours: string;
  surestariesHours: string;
  notes: string;
}


export function stopFormRefusal(form: StopForm): Message | null {
  if (form.port.trim() === '') return { key: 'voyages.stop.port_required' };
  if (form.stopType !== 'transit' && form.surestariesHours.trim() !== '') {
    const value = Number(form.surestariesHours.trim().replace(',', '.'));
    if (!Number.isFinite(value) || value < 0) return { key: 'voyages.stop.surestaries_invalid' };
  }
  return null;
}

export function stopBody(form: StopForm): Record<string, unknown> {
  const cargo = form.stopType !== 'transit';
  return {
    stopType: form.stopType,
    port: form.port.trim(),
    eurisIsrs: form.eurisIsrs,
    plannedAt: instantOrNull(form.plannedAt),
    actualAt: instantOrNull(form.actualAt),
    cargoType: cargo ? textOrNull(form.cargoType) : null,
    cargoTonnageT: cargo ? parseNumber(form.cargoTonnageT) : null,
    cargoContainerCount: cargo ? parseNumber(form.cargoContainerCount) : null,
    cargoDescription: cargo ? textOrNull(form.cargoDescription) : null,
    loiPlancheHours: cargo ? parseNumber(form.loiPlancheHours) : null,
    surestariesHours: cargo ? parseNumber(form.surestariesHours) : null,
    notes: textOrNull(form.notes),
  };
}
