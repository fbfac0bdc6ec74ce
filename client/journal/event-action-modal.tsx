// The capture dialog of one event: its instant, the fields its type carries, a note and photos.
// Before sending it asks what the situation needs (arrival before a mooring, resuming without
// cargo handled at port); the write goes through the offline queue with a provisional entry.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useMemo, useState, type ChangeEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { ApiError } from '../core/api/api-error';
import { storePhoto } from '../core/offline/offline';
import { confirm } from '../core/shell/dialogs';
import { useSession } from '../core/session/session';
import { Button } from '../core/ui/button';
import { Checkbox, SelectField, TextAreaField, TextField } from '../core/ui/fields';
import { Modal } from '../core/ui/modal';
import { randomUuid } from '../core/uuid';
import { PortAutocomplete, type Voyage, type VoyageEvent, type VoyageState, type VoyageStop } from '../voyages';
import { formatDistance, lockSearchQueryOptions, nearbyLocksQueryOptions } from './api/search-locks';
import { createEvent } from './api/write-event';
import { asksBeforeResuming, sendCaptured } from './capture-flow';
import { loadingPrefill, unitCargo, unloadingCompleteDefault, unloadingPrefill } from './cargo-prefill';
import { buildEventBody, isUnloadingEvent, kCargoEvents, kLockEvents, readNumber, type CargoFields, type MooringFields } from './event-body';
import type { LockProgress } from './journal-types';
import { EngineReadingFields, useEngineFields } from './engine-reading-fields';
import { eventTypeKey } from './journal-line';
import { fromLocalInput, toLocalInput } from './local-time';
import { PhotoStrip } from './photo-strip';
import { mooringReasonKey, type TextRef } from './state-label';

export const kMooringReasons = ['mise_a_port', 'en_attente', 'arret_nuit', 'panne_bateau', 'panne_ouvrage', 'maintenance', 'autre'];
export const kParties = ['vnf', 'shipper', 'receiver', 'us', 'freight_forwarder', 'other'];

export interface EventActionModalProps {
  voyage: Voyage;
  /** The boat's last known position, for the nearby locks. */
  position?: { lat: number; lng: number } | null;
  eventType: string;
  events: readonly VoyageEvent[];
  state: VoyageState;
  lockProgress: LockProgress | null | undefined;
  stops: readonly VoyageStop[];
  onClose(): void;
}

interface ChosenLock {
  id: string;
  name: string;
}

function LockChooser({ eventType, progress, state, chosen, onChoose, position }: {
  eventType: string; progress: LockProgress | null | undefined; state: VoyageState; chosen: ChosenLock | null; onChoose(lock: ChosenLock): void;
  position: { lat: number; lng: number } | null;
}) {
  const { t } = useTranslation();
  const planned = progress?.locks ?? [];
  const [searching, setSearching] = useState(planned.length === 0);
  const [showPassed, setShowPassed] = useState(false);
  const [text, setText] = useState('');
  const typed = text.trim().length >= 2;
  const byName = useQuery({ ...lockSearchQueryOptions(text), enabled: (searching || typed) && (typed || !position) });
  const nearby = useQuery({ ...nearbyLocksQueryOptions(position?.lat ?? 0, position?.lng ?? 0), enabled: searching && !typed && !!position });
  const found = (!typed && position ? nearby.data : byName.data) ?? [];
  const nearest = !typed && position && eventType !== 'lock_out' ? found[0] : undefined;
  // For an entry or passage the nearest lock is chosen when none is.
  useEffect(() => {
    if (nearest && !chosen) onChoose({ id: nearest.id, name: nearest.name });
  }, [nearest, chosen, onChoose]);
  const exit = eventType === 'lock_out';
  const passedCount = planned.filter((l) => l.passed).length;
  const shown = exit || showPassed ? planned : planned.filter((l) => !l.passed);
  const remaining = planned.length - passedCount;
  if (searching || text.trim().length >= 2) {
    return (
      <div className="hv-stack" data-testid="lock-search">
        <TextField label={t('journal.capture.lock_search')} value={text} onChange={(e) => setText(e.target.value)} />
        <ul className="hv-lock-choices">
          {found.map((lock) => (
            <li key={lock.id}>
              <button type="button" className="hv-link" aria-pressed={chosen?.id === lock.id} onClick={() => onChoose({ id: lock.id, name: lock.name })}>
                {lock.name}{lock.waterway ? ` · ${lock.waterway}` : ''}
                {typeof lock.distance_m === 'number' ? ` · ${formatDistance(lock.distance_m, 'km')}` : ''}
              </button>
            </li>
          ))}
        </ul>
        {planned.length > 0 && <Button variant="ghost" onClick={() => { setSearching(false); setText(''); }}>{t('journal.capture.back_to_itinerary')}</Button>}
      </div>
    );
  }
  return (
    <div className="hv-stack" data-testid="lock-planned">
      <span className="hv-strong">
        {t(exit ? 'journal.capture.itinerary_locks' : 'journal.capture.next_lock')} · {t('journal.capture.remaining', { count: remaining })}
        {!exit && !showPassed && passedCount > 0 ? t('journal.capture.passed_hidden', { count: passedCount }) : ''}
      </span>
      {!exit && shown.length === 0 && <span className="hv-muted">{t('journal.capture.all_passed')}</span>}
      <ul className="hv-lock-choices">
        {shown.map((lock) => (
          <li key={lock.id}>
            <button type="button" className="hv-link" aria-pressed={chosen?.id === lock.id} onClick={() => onChoose({ id: lock.id, name: lock.name })}>
              {lock.passed ? '✓ ' : ''}{lock.name}{lock.waterway ? ` · ${lock.waterway}` : ''}{state.currentLockId === lock.id ? ` · ${t('journal.timeline.here')}` : ''}
            </button>
          </li>
        ))}
      </ul>
      <div className="hv-row">
        {!exit && passedCount > 0 && (
          <Button variant="ghost" onClick={() => setShowPassed(!showPassed)}>
            {showPassed ? t('journal.capture.hide_passed') : t('journal.capture.show_passed', { count: passedCount })}
          </Button>
        )}
        <Button variant="ghost" onClick={() => setSearching(true)}>{t('journal.capture.search_outside')}</Button>
      </div>
    </div>
  );
}

function preselectedLock(eventType: string, progress: LockProgress | null | undefined, state: VoyageState): ChosenLock | null {
  const locks = progress?.locks ?? [];
  const lock = eventType === 'lock_out' ? locks.find((l) => l.id === state.currentLockId) : locks.find((l) => !l.passed);
  return lock ? { id: lock.id, name: lock.name } : null;
}

function initialCargo(voyage: Voyage, eventType: string, events: readonly VoyageEvent[], stops: readonly VoyageStop[]): { cargo: CargoFields; note: TextRef | null } {
  const wanted = isUnloadingEvent(eventType) ? 'unloading' : 'loading';
  const matching = stops.filter((s) => s.stop_type === wanted);
  const prefill = isUnloadingEvent(eventType) ? unloadingPrefill(events, null) : loadingPrefill(voyage);
  return {
    cargo: {
      tons: prefill?.tons ?? '', boxes: prefill?.boxes ?? '', dangerous: prefill?.dangerous ?? '', cones: '',
      stopId: matching.length === 1 ? matching[0].id : null, unitShown: false, bargeId: null,
    },
    note: prefill?.note ?? null,
  };
}

export function EventActionModal({ voyage, eventType, events, state, lockProgress, stops, onClose, position = null }: EventActionModalProps) {
  const { t } = useTranslation();
  const user = useSession((s) => s.user);
  const author = user ? `${user.firstName} ${user.lastName}`.trim() || null : null;
  const [at, setAt] = useState(() => toLocalInput(new Date()));
  const [note, setNote] = useState('');
  const [lock, setLock] = useState<ChosenLock | null>(() => preselectedLock(eventType, lockProgress, state));
  const start = useMemo(() => initialCargo(voyage, eventType, events, stops), [voyage, eventType, events, stops]);
  const [cargo, setCargo] = useState<CargoFields>(start.cargo);
  const [waitMinutes, setWaitMinutes] = useState('');
  const [fuelLiters, setFuelLiters] = useState('');
  const [incident, setIncident] = useState({ type: '', party: '' });
  const [pilotName, setPilotName] = useState('');
  const [mooring, setMooring] = useState<MooringFields>({ reason: 'en_attente', location: '', engineHours: '', readings: [], tankLevel: '' });
  const [engineTexts, setEngineTexts] = useState<Record<string, string>>({});
  const mooringEngines = useEngineFields(voyage.boat_id, 'mooring');
  const owned = unitCargo(events, null);
  const [complete, setComplete] = useState<boolean>(() =>
    eventType === 'unloading_end' ? unloadingCompleteDefault(owned.loadedTons, owned.unloadedTons, readNumber(start.cargo.tons) ?? 0).checked : false);
  const [photos, setPhotos] = useState<string[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const isLock = kLockEvents.has(eventType);
  const isCargo = kCargoEvents.has(eventType);
  const title = `${t(eventTypeKey(eventType))}${isLock && lock ? ` · ${lock.name}` : ''}`;
  const remainingAfter = unloadingCompleteDefault(owned.loadedTons, owned.unloadedTons, readNumber(cargo.tons) ?? 0).remaining;
  const prefillNote = start.note;

  const setCargoField = (field: keyof CargoFields) => (e: ChangeEvent<HTMLInputElement | HTMLSelectElement>) => setCargo({ ...cargo, [field]: e.target.value });

  const addPhoto = async (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    e.target.value = '';
    if (!file) return;
    try {
      const dataBase64 = await fileToBase64(file);
      const ref = await storePhoto({ filename: file.name || 'photo.jpg', mime: file.type || 'image/jpeg', dataBase64 });
      setPhotos((list) => [...list, ref]);
    } catch {
      setError(t('journal.capture.upload_failed'));
    }
  };

  const validate = (): string | null => {
    if (!fromLocalInput(at)) return t('journal.capture.at_required');
    if (eventType === 'note' && !note.trim()) return t('journal.capture.note_required');
    if (eventType === 'pilot_in' && !pilotName.trim()) return t('journal.capture.pilot_required');
    if (eventType === 'incident' && !incident.type.trim()) return t('journal.capture.incident_required');
    if (eventType === 'mooring' && !mooring.location.trim()) return t('journal.capture.location_required');
    return null;
  };

  const send = async () => {
    const refusal = validate();
    if (refusal) return setError(refusal);
    const eventAt = fromLocalInput(at) as string;
    if (asksBeforeResuming(eventType, state, events)) {
      const resume = await confirm({ title: t('journal.capture.resume_title'), message: t('journal.capture.resume_message'), confirmLabel: t('journal.capture.resume_yes'), cancelLabel: t('journal.capture.resume_no') });
      if (!resume) return;
    }
    setBusy(true);
    setError(null);
    try {
      const body = buildEventBody({
        id: randomUuid(), eventType, eventAt, note, lock, waitMinutes, fuelLiters, pilotName, complete,
        cargo: isCargo ? cargo : undefined, incident: eventType === 'incident' ? incident : undefined,
        mooring: eventType === 'mooring'
          ? { ...mooring, readings: (mooringEngines?.others ?? []).map((e) => ({ engineId: e.id, value: engineTexts[e.id] ?? '' })) }
          : undefined,
        photoUrls: photos,
      });
      await sendCaptured(body, {
        hasArrived: state.hasArrived,
        askArrived: () => confirm({ title: t('journal.capture.arrived_title'), message: t('journal.capture.arrived_message'), confirmLabel: t('journal.capture.arrived_yes'), cancelLabel: t('journal.capture.arrived_no') }),
        post: (write) => createEvent(voyage.id, write, t(eventTypeKey(String(write.eventType))), author),
        newId: randomUuid,
      });
      onClose();
    } catch (err) {
      setError(err instanceof ApiError ? err.message : String(err));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal title={title} onClose={onClose} size="medium" footer={<Button variant="primary" busy={busy} onClick={() => void send()}>{t('journal.capture.submit')}</Button>}>
      <div className="hv-stack" data-testid="event-action-modal" data-event-type={eventType}>
        <TextField type="datetime-local" label={t('journal.capture.at')} hint={t('journal.capture.at_hint')} value={at} onChange={(e) => setAt(e.target.value)} required />
        {isLock && <LockChooser eventType={eventType} progress={lockProgress} state={state} chosen={lock} onChoose={setLock} position={position} />}
        {isLock && lock && <span className="hv-muted" data-testid="chosen-lock">✓ {lock.name}</span>}
        {eventType === 'wait' && <TextField type="number" min={0} label={t('journal.capture.wait_minutes')} value={waitMinutes} onChange={(e) => setWaitMinutes(e.target.value)} />}
        {eventType === 'fuel' && <TextField type="number" step={0.01} min={0} label={t('journal.capture.fuel_liters')} value={fuelLiters} onChange={(e) => setFuelLiters(e.target.value)} />}
        {isCargo && (
          <>
            {prefillNote && <span className="hv-muted">{t(prefillNote.key, prefillNote.values)}</span>}
            <TextField type="number" step={0.01} min={0} label={t('journal.capture.tons')} value={cargo.tons} onChange={setCargoField('tons')} />
            <TextField type="number" min={0} label={t('journal.capture.boxes')} value={cargo.boxes} onChange={setCargoField('boxes')} />
            {readNumber(cargo.boxes) !== null && (
              <TextField type="number" min={0} max={readNumber(cargo.boxes) ?? undefined} label={t('journal.capture.dangerous')} value={cargo.dangerous} onChange={setCargoField('dangerous')} />
            )}
            {readNumber(cargo.dangerous) ? (
              <SelectField label={t('journal.capture.cones')} hint={t('journal.capture.cones_hint')} value={cargo.cones} onChange={setCargoField('cones')}
                options={[{ value: '', label: t('journal.capture.cones_unknown') }, { value: '0', label: t('journal.capture.cones_none') }, ...['1', '2', '3'].map((v) => ({ value: v, label: v }))]} />
            ) : null}
            {stops.length > 0 && (
              <SelectField label={t('journal.capture.stop')} value={cargo.stopId ?? ''} onChange={(e) => setCargo({ ...cargo, stopId: e.target.value || null })}
                options={[{ value: '', label: t('journal.capture.stop_none') }, ...stops.map((s) => ({ value: s.id, label: s.port }))]} />
            )}
          </>
        )}
        {eventType === 'loading_end' && (
          <Checkbox label={t('journal.capture.loading_complete')} checked={complete} onChange={(e) => setComplete(e.target.checked)} />
        )}
        {eventType === 'loading_end' && <span className="hv-muted">{t('journal.capture.loading_complete_hint')}</span>}
        {eventType === 'unloading_end' && (
          <>
            <Checkbox label={t('journal.capture.unloading_complete')} checked={complete} onChange={(e) => setComplete(e.target.checked)} />
            <span className="hv-muted">
              {remainingAfter > 0 ? t('journal.capture.unloading_remaining_hint', { tonnes: remainingAfter }) : t('journal.capture.unloading_done_hint')}
            </span>
          </>
        )}
        {eventType === 'incident' && (
          <>
            <TextField label={t('journal.capture.incident_type')} placeholder={t('journal.capture.incident_placeholder')} value={incident.type} onChange={(e) => setIncident({ ...incident, type: e.target.value })} />
            <SelectField label={t('journal.capture.party')} value={incident.party} onChange={(e) => setIncident({ ...incident, party: e.target.value })}
              options={[{ value: '', label: t('journal.capture.party_none') }, ...kParties.map((p) => ({ value: p, label: t(`journal.party.${p}`) }))]} />
          </>
        )}
        {eventType === 'pilot_in' && <TextField label={t('journal.capture.pilot_name')} value={pilotName} onChange={(e) => setPilotName(e.target.value)} />}
        {eventType === 'mooring' && (
          <>
            <SelectField label={t('journal.capture.reason')} value={mooring.reason} onChange={(e) => setMooring({ ...mooring, reason: e.target.value })}
              options={kMooringReasons.map((r) => ({ value: r, label: t(mooringReasonKey(r)) }))} />
            <PortAutocomplete label={t('journal.capture.location')} name="mooringLocation" value={mooring.location} onChange={(location) => setMooring({ ...mooring, location })} />
            <span className="hv-muted">{t('journal.capture.location_hint')}</span>
            <EngineReadingFields set={mooringEngines} hours={mooring.engineHours} texts={engineTexts}
              onHours={(engineHours) => setMooring({ ...mooring, engineHours })} onText={(id, value) => setEngineTexts({ ...engineTexts, [id]: value })} />
            <TextField inputMode="decimal" label={t('journal.capture.tank_level')} placeholder={t('journal.capture.not_read')} value={mooring.tankLevel} onChange={(e) => setMooring({ ...mooring, tankLevel: e.target.value })} />
            <span className="hv-muted">{t('journal.capture.readings_note')}</span>
          </>
        )}
        <TextAreaField label={t(eventType === 'note' ? 'journal.capture.note_required_label' : 'journal.capture.note')} placeholder={t('journal.capture.note_placeholder')} value={note} onChange={(e) => setNote(e.target.value)} />
        <div className="hv-stack">
          <span className="hv-strong">{t('journal.capture.photos', { count: photos.length })}</span>
          <PhotoStrip refs={photos} onRemove={(ref) => setPhotos((list) => list.filter((r) => r !== ref))} />
          <label className="hv-button hv-button--secondary">
            {t('journal.capture.add_photo')}
            <input type="file" accept="image/*" capture="environment" hidden onChange={(e) => void addPhoto(e)} data-testid="photo-input" />
          </label>
        </div>
        {error && <p className="hv-error" role="alert">{error}</p>}
      </div>
    </Modal>
  );
}

function fileToBase64(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result).replace(/^data:[^,]*,/, ''));
    reader.onerror = () => reject(reader.error ?? new Error('read failed'));
    reader.readAsDataURL(file);
  });
}
