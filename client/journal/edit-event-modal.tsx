// "Modifier l'événement": the instant, the type's fields, the note and the photos of one entry;
// applied at once to the cached journal and sent through the offline queue.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ApiError } from '../core/api/api-error';
import { formatActionError } from '../core/shell/action-error';
import { Button } from '../core/ui/button';
import { SelectField, TextAreaField, TextField } from '../core/ui/fields';
import { Modal } from '../core/ui/modal';
import type { Voyage, VoyageEvent } from '../voyages';
import { patchEvent } from './api/write-event';
import { initialReadings } from './engine-fields';
import { EngineReadingFields, useEngineFields } from './engine-reading-fields';
import { kMooringReasons, kParties } from './event-action-modal';
import { buildEditBody, kCargoEvents, type EditFields } from './event-body';
import { eventTypeKey, plainDescription } from './journal-line';
import { fromLocalInput, toLocalInput } from './local-time';
import { PhotoStrip } from './photo-strip';
import { mooringReasonKey } from './state-label';

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));

function initial(event: VoyageEvent, voyage: Voyage): EditFields & { at: string } {
  const readings = initialReadings(event, voyage, []);
  return {
    at: toLocalInput(new Date(event.event_at ?? Date.now())), eventAt: '',
    note: plainDescription(event), tons: text(event.cargo_weight_tons), boxes: text(event.container_count), waitMinutes: text(event.wait_minutes),
    fuelLiters: text(event.fuel_liters), incidentType: text(event.incident_type), incidentParty: text(event.incident_party),
    mooringReason: text(event.mooring_reason), mooringLocation: text(event.mooring_location), engineHours: readings.engineHours,
    tankLevel: readings.tankLevel, photoUrls: event.photo_urls ?? [],
  };
}

/** The read side of an edit body, for the cached entry. */
function shownChange(body: Record<string, unknown>): Partial<VoyageEvent> {
  const names: Record<string, keyof VoyageEvent> = {
    eventAt: 'event_at', description: 'description', cargoWeightTons: 'cargo_weight_tons', containerCount: 'container_count', waitMinutes: 'wait_minutes',
    fuelLiters: 'fuel_liters', incidentType: 'incident_type', incidentParty: 'incident_party', mooringReason: 'mooring_reason',
    mooringLocation: 'mooring_location', engineHours: 'engine_hours', fuelTankLevelLiters: 'fuel_tank_level_liters', photoUrls: 'photo_urls',
    engineReadings: 'engine_readings',
  };
  return Object.fromEntries(Object.entries(body).filter(([k]) => names[k]).map(([k, v]) => [names[k], v]));
}

export function EditEventModal({ voyage, event, onClose }: { voyage: Voyage; event: VoyageEvent; onClose(): void }) {
  const { t } = useTranslation();
  const [f, setF] = useState(() => initial(event, voyage));
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const type = event.event_type;
  const startEnd = type === 'voyage_start' || type === 'voyage_end';
  const engines = useEngineFields(voyage.boat_id, startEnd ? 'phase' : 'mooring');
  // The other engines' meters as typed, over what the entry opened with.
  const [typed, setTyped] = useState<Record<string, string>>({});
  const opened = engines ? initialReadings(event, voyage, engines.others).readings : [];
  const engineTexts = { ...Object.fromEntries(opened.map((r) => [r.engineId, r.value])), ...typed };
  const set = (field: keyof typeof f) => (e: { target: { value: string } }) => setF({ ...f, [field]: e.target.value });

  const save = async () => {
    const eventAt = fromLocalInput(f.at);
    if (!eventAt) return setError(t('journal.capture.at_required'));
    setBusy(true);
    setError(null);
    try {
      const readings = engines && (startEnd || type === 'mooring') ? engines.others.map((e) => ({ engineId: e.id, value: engineTexts[e.id] ?? '' })) : undefined;
      const body = buildEditBody(event, { ...f, eventAt, readings });
      await patchEvent(voyage.id, event.id ?? '', body, shownChange(body), startEnd ? voyage.boat_id : undefined);
      onClose();
    } catch (err) {
      // A refusal names its fields (a counter below the one before, for a start or end).
      setError(err instanceof ApiError ? formatActionError(err) : String(err));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal title={`${t('journal.edit.title')} · ${t(eventTypeKey(type))}`} onClose={onClose} size="medium"
      footer={<Button variant="primary" busy={busy} onClick={() => void save()}>{t('journal.edit.save')}</Button>}>
      <div className="hv-stack" data-testid="edit-event-modal">
        <TextField type="datetime-local" required label={t('journal.capture.at')} value={f.at} onChange={set('at')} />
        {(startEnd || type === 'mooring') && (
          <>
            <EngineReadingFields set={engines} hours={f.engineHours} texts={engineTexts}
              onHours={(engineHours) => setF({ ...f, engineHours })} onText={(id, value) => setTyped({ ...typed, [id]: value })} />
            <TextField inputMode="decimal" label={t('journal.capture.tank_level')} placeholder={t('journal.capture.not_read')} value={f.tankLevel} onChange={set('tankLevel')} />
          </>
        )}
        {kCargoEvents.has(type) && (
          <>
            <TextField type="number" step={0.01} min={0} label={t('journal.capture.tons')} value={f.tons} onChange={set('tons')} />
            <TextField type="number" min={0} label={t('journal.capture.boxes')} value={f.boxes} onChange={set('boxes')} />
          </>
        )}
        {type === 'wait' && <TextField type="number" min={0} label={t('journal.capture.wait_minutes')} value={f.waitMinutes} onChange={set('waitMinutes')} />}
        {type === 'fuel' && <TextField type="number" step={0.01} min={0} label={t('journal.capture.fuel_liters')} value={f.fuelLiters} onChange={set('fuelLiters')} />}
        {type === 'incident' && (
          <>
            <TextField label={t('journal.capture.incident_type')} value={f.incidentType} onChange={set('incidentType')} />
            <SelectField label={t('journal.capture.party')} value={f.incidentParty} onChange={set('incidentParty')}
              options={[{ value: '', label: t('journal.capture.party_none') }, ...kParties.map((p) => ({ value: p, label: t(`journal.party.${p}`) }))]} />
          </>
        )}
        {type === 'mooring' && (
          <>
            <SelectField label={t('journal.capture.reason')} value={f.mooringReason} onChange={set('mooringReason')}
              options={[{ value: '', label: '—' }, ...kMooringReasons.map((r) => ({ value: r, label: t(mooringReasonKey(r)) }))]} />
            <TextField label={t('journal.capture.location')} value={f.mooringLocation} onChange={set('mooringLocation')} />
          </>
        )}
        {!startEnd && <TextAreaField label={t('journal.capture.note')} value={f.note} onChange={set('note')} />}
        <PhotoStrip refs={f.photoUrls} onRemove={(ref) => setF({ ...f, photoUrls: f.photoUrls.filter((r) => r !== ref) })} />
        {error && <p className="hv-error" role="alert">{error}</p>}
      </div>
    </Modal>
  );
}
