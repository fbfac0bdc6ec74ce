// The voyage dialog: the ways to start a new voyage, then the form (create, edit, or the copy
// made by a duplicate). A new voyage's stops stay in the dialog until the voyage exists.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useReducer, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invalidate } from '../core/api/invalidate';
import { parseNumber } from '../core/format/numbers';
import { formatNumber } from '../core/i18n/format';
import i18n from '../core/i18n/i18n';
import { useSession } from '../core/session/session';
import { isOwnerOrAdmin } from '../core/session/session-types';
import { fieldTable, formErrors } from '../core/api/field-errors';
import { formatActionError } from '../core/shell/action-error';
import { toast } from '../core/ui/toast';
import { Button } from '../core/ui/button';
import { Checkbox, SelectField, TextAreaField, TextField } from '../core/ui/fields';
import { Modal } from '../core/ui/modal';
import { Notice } from '../core/ui/notice';
import { randomUuid } from '../core/uuid';
import { useBoundBoatId } from '../machine';
import { createVoyage } from './api/create-voyage';
import { discardVoyage } from './api/discard-voyage';
import { nextReference } from './api/get-next-reference';
import { voyageEditQueryOptions } from './api/get-voyage';
import { useVoyageBoats } from './api/get-voyage-boats';
import { kVoyagesKey } from './api/get-voyages';
import { patchVoyage } from './api/patch-voyage';
import { postDraftStops } from './api/write-stop';
import { CargoPicker } from './cargo-picker';
import { DeclarationSection } from './declaration-section';
import { PortAutocomplete } from './port-autocomplete';
import { suggestDraught } from './suggest-draught';
import { cargoPicked, cargoTyped, voyageBody, type VoyageForm, voyageFormRefusal } from './voyage-form';
import { initialVoyageFormState, placeFields, voyageFormReducer, type Step } from './voyage-form-state';
import { DraftStops, VoyageStopsSection } from './voyage-stops';
import type { Voyage } from './voyage-types';

export interface FormTarget {
  voyageId: string | null;
  duplicate: boolean;
  /** The voyage as the screen shows it, for a form opened without network. */
  shown?: Voyage;
}

const kTimeoutSeconds = 120;

function useElapsed(running: boolean): number {
  const [seconds, setSeconds] = useState(0);
  useEffect(() => {
    if (!running) return setSeconds(0);
    const started = Date.now();
    const timer = setInterval(() => setSeconds(Math.floor((Date.now() - started) / 1000)), 1000);
    return () => clearInterval(timer);
  }, [running]);
  return seconds;
}

function ChoiceScreen({ onPick }: { onPick(step: Step, kind?: 'voyage' | 'day'): void }) {
  const { t } = useTranslation();
  const cards: [string, () => void][] = [
    ['pdf', () => onPick('pdf')],
    ['contract', () => onPick('contract')],
    ['service', () => onPick('service')],
    ['day', () => onPick('form', 'day')],
    ['manual', () => onPick('form', 'voyage')],
  ];
  return (
    <div className="hv-choice-grid">
      {cards.map(([name, pick]) => (
        <button key={name} type="button" className="hv-choice" data-choice={name} onClick={pick}>
          <span className="hv-strong">{t(`voyages.form.choice_${name}`)}</span>
          <span className="hv-muted">{t(`voyages.form.choice_${name}_text`)}</span>
        </button>
      ))}
    </div>
  );
}

// The service's field names on the form's fields; the others under the form with the form's labels.
const kVoyageFormFields = fieldTable(
  Object.fromEntries(['reference', 'boatId', 'departurePlannedAt', 'arrivalPlannedAt', 'cargoTonnagePlanned', 'containerCount', 'draughtActualM', 'airDraughtCm'].map((f) => [f, f])),
  undefined,
  (wire) => {
    const key = ({ departurePort: 'departure_port', arrivalPort: 'arrival_port', cargoType: 'cargo_type', notes: 'notes', isBallast: 'ballast' } as Record<string, string>)[wire];
    return key ? i18n.t(`voyages.form.${key}`) : null;
  },
);

/** `onDiscard`: called instead of `onClose` when a duplicate's form is closed unsaved (the copy is dropped). */
export function VoyageFormModal({ target, onClose, onDiscard }: { target: FormTarget; onClose(): void; onDiscard?(): void }) {
  const editId = target.voyageId;
  const existing = useQuery({ ...voyageEditQueryOptions(editId ?? 'none'), enabled: !!editId });
  if (editId && !existing.data) return null;
  return <FormBody key={editId ?? 'new'} voyage={existing.data ?? null} duplicate={target.duplicate} onClose={onClose} onDiscard={onDiscard} />;
}

function FormBody({ voyage, duplicate, onClose, onDiscard }: { voyage: Voyage | null; duplicate: boolean; onClose(): void; onDiscard?(): void }) {
  const { t } = useTranslation();
  const user = useSession((s) => s.user);
  const bound = useBoundBoatId(user?.id ?? null);
  const scoped = !!bound && !isOwnerOrAdmin(user);
  const boats = useVoyageBoats();
  const [state, dispatch] = useReducer(voyageFormReducer, voyage, initialVoyageFormState);
  const { step, form, picked, drafts, error, fieldErrors, saving } = state;
  const elapsed = useElapsed(saving);
  // The wait blocks the form until the service answers or gives no sign for two minutes; then
  // the form says so and may be closed while the request goes on.
  const timedOut = saving && elapsed >= kTimeoutSeconds;
  const idempotencyKey = useRef(randomUuid());
  const referenceAsked = useRef(false);
  const set = (patch: Partial<VoyageForm>) => dispatch({ type: 'edited', patch });

  useEffect(() => {
    if (voyage || referenceAsked.current) return;
    referenceAsked.current = true;
    void nextReference({}).then((reference) => reference && dispatch({ type: 'reference-proposed', reference }));
  }, [voyage]);

  const fleet = boats.data ?? [];
  const offered = scoped ? fleet.filter((b) => b.id === bound) : fleet;
  useEffect(() => {
    if (voyage || state.boatOffered || !bound || !fleet.some((b) => b.id === bound)) return;
    dispatch({ type: 'bound-boat-found', boatId: bound });
  }, [voyage, state.boatOffered, bound, fleet]);

  const frozen = voyage?.status === 'completed' || voyage?.status === 'cancelled';
  // An own voyage carried out for a charterer: its contract, boat, ports and cargo are the charterer's.
  const affreteur = voyage?.charter_affreteur_name || null;
  const fixed = frozen || !!affreteur;
  const boat = fleet.find((b) => b.id === form.boatId) ?? null;
  const tonnage = parseNumber(form.cargoTonnagePlanned);
  const suggestion = !form.isBallast ? suggestDraught(boat?.cargo_capacity_table, form.cargoType, tonnage) : null;
  const currentDraught = parseNumber(form.draughtActualM);
  const showApply = suggestion !== null && (currentDraught === null || Math.abs(currentDraught - suggestion) > 0.01);

  const close = () => {
    if (saving && !timedOut) return;
    if (duplicate && voyage) {
      void discardVoyage(voyage.id);
      if (onDiscard) return onDiscard();
    }
    onClose();
  };

  const save = async () => {
    const refusal = voyageFormRefusal(form);
    if (refusal) return dispatch({ type: 'refused', error: t(refusal.key) });
    dispatch({ type: 'save-started' });
    try {
      const body = { ...voyageBody(form), ...placeFields(picked) };
      if (voyage) {
        await patchVoyage(voyage.id, body);
      } else {
        // A retry after a failure replays the same key: the voyage is never created twice, and
        // stops already recorded (their ids are ours) are not added again.
        const created = await createVoyage(body, idempotencyKey.current);
        const refused = await postDraftStops(created.id, drafts);
        await invalidate(kVoyagesKey);
        if (refused.length > 0) {
          dispatch({
            type: 'stops-refused',
            kept: drafts.filter((d) => refused.some((r) => r.draft === d)),
            error: t('voyages.form.stops_failed', { count: refused.length, message: refused.map((r) => formatActionError(r.error)).join(' · ') }),
          });
          return;
        }
      }
      toast(t('voyages.done.saved', { reference: form.reference }), 'success');
      onClose();
    } catch (err) {
      const placed = formErrors(err, kVoyageFormFields);
      dispatch({ type: 'save-failed', error: placed.summary, fields: placed.fields });
    } finally {
      dispatch({ type: 'save-ended' });
    }
  };

  const title = voyage
    ? t(duplicate ? 'voyages.form.title_duplicate' : 'voyages.form.title_edit')
    : step === 'choice' ? t('voyages.form.title_new') : t('voyages.form.title_manual');
  const back = !voyage && step !== 'choice' && <Button variant="ghost" onClick={() => dispatch({ type: 'back' })}>{t('voyages.form.back')}</Button>;
  const footer = step === 'form' ? (
    <>
      {back || <Button variant="ghost" onClick={close}>{t('voyages.form.cancel')}</Button>}
      <Button variant="primary" busy={saving} onClick={() => void save()}>{t(voyage && !duplicate ? 'voyages.form.save' : 'voyages.form.create')}</Button>
    </>
  ) : back || undefined;

  return (
    <Modal title={title} onClose={close} footer={footer} size="large">
      {step === 'choice' && <ChoiceScreen onPick={(next, kind) => dispatch({ type: 'picked-way', step: next, kind })} />}
      {(step === 'pdf' || step === 'contract' || step === 'service') && <Notice tone="info">{t('voyages.form.not_available')}</Notice>}
      {step === 'form' && (
        <div className="hv-stack-sm hv-voyage-form">
          {saving && !timedOut && (
            <Modal title={t(voyage ? 'voyages.form.saving_edit' : 'voyages.form.saving_new')} onClose={() => undefined}>
              <div className="hv-stack-sm" data-saving-progress>
                <p>{t(voyage ? 'voyages.form.saving_edit_text' : 'voyages.form.saving_new_text')}</p>
                <p className="hv-muted">{t('voyages.form.saving_wait', { seconds: elapsed })}</p>
              </div>
            </Modal>
          )}
          {timedOut && <Notice tone="warning">{t('voyages.form.timeout')}</Notice>}
          {frozen && <Notice tone="warning">{t('voyages.form.frozen', { status: t(`voyages.form.status_${voyage!.status}`) })}</Notice>}
          {affreteur && <Notice tone="info" title={t('voyages.form.charter.title', { affreteur })}>{t('voyages.form.charter.text')}</Notice>}
          {voyage && !frozen && <p className="hv-muted">{t('voyages.form.recompute_note')}</p>}
          <div className="hv-voyage-form-grid">
            {offered.length === 0 && boats.isSuccess ? (
              <Notice tone="warning">{t('voyages.form.no_boat')}</Notice>
            ) : (
              <SelectField
                name="boatId"
                error={fieldErrors.boatId}
                label={t('voyages.form.boat')}
                value={form.boatId}
                disabled={fixed || scoped}
                onChange={(e) => set({ boatId: e.target.value })}
                options={[{ value: '', label: t('voyages.form.boat_pick') }, ...offered.map((b) => ({ value: b.id, label: b.eni ? `${b.name} (${b.eni})` : b.name }))]}
              />
            )}
            <TextField name="reference" error={fieldErrors.reference} label={t('voyages.form.reference')} placeholder="Ex: V-26-0574" value={form.reference} onChange={(e) => set({ reference: e.target.value })} />
          </div>
          {form.kind === 'day' ? (
            <p className="hv-muted">{t('voyages.form.day_text')}</p>
          ) : (
            <div className="hv-voyage-form-grid">
              <PortAutocomplete label={t('voyages.form.departure_port')} name="departurePort" value={form.departurePort} disabled={fixed}
                onChange={(port, place) => dispatch({ type: 'port-picked', side: 'departure', port, place })} />
              <PortAutocomplete label={t('voyages.form.arrival_port')} name="arrivalPort" value={form.arrivalPort} disabled={fixed}
                onChange={(port, place) => dispatch({ type: 'port-picked', side: 'arrival', port, place })} />
            </div>
          )}
          <div className="hv-voyage-form-grid">
            <TextField name="departurePlannedAt" error={fieldErrors.departurePlannedAt} type="datetime-local" label={t('voyages.form.departure_at')} value={form.departurePlannedAt} onChange={(e) => set({ departurePlannedAt: e.target.value })} />
            <TextField name="arrivalPlannedAt" error={fieldErrors.arrivalPlannedAt} type="datetime-local" label={t('voyages.form.arrival_at')} value={form.arrivalPlannedAt} onChange={(e) => set({ arrivalPlannedAt: e.target.value })} />
          </div>
          <Checkbox name="isBallast" label={t('voyages.form.ballast')} checked={form.isBallast} onChange={(e) => set({ isBallast: e.target.checked })} />
          <p className="hv-muted">{t('voyages.form.ballast_hint')}</p>
          {!form.isBallast && (
            <div className="hv-voyage-form-grid">
              <CargoPicker name="cargoType" label={t('voyages.form.cargo_type')} disabled={fixed} value={form.cargoType}
                codes={{ hs: form.cargoHsCode, nst: form.cargoNstCode }} onChange={(name, goods) => set(goods ? cargoPicked(goods) : cargoTyped(name))} />
              <TextField name="cargoTonnagePlanned" error={fieldErrors.cargoTonnagePlanned} inputMode="decimal" label={t('voyages.form.tonnage')} disabled={fixed} value={form.cargoTonnagePlanned} onChange={(e) => set({ cargoTonnagePlanned: e.target.value })} />
              <TextField name="containerCount" error={fieldErrors.containerCount} inputMode="numeric" label={t('voyages.form.containers')} hint={t('voyages.form.containers_hint')} value={form.containerCount} onChange={(e) => set({ containerCount: e.target.value })} />
            </div>
          )}
          {suggestion !== null && tonnage !== null && (
            <Notice tone="info">
              <span data-draught-suggestion>
                {t('voyages.form.draught_suggestion', { tonnage: formatNumber(tonnage), draught: formatNumber(suggestion, { minimumFractionDigits: 2, maximumFractionDigits: 2 }) })}
              </span>{' '}
              {showApply && <Button variant="ghost" onClick={() => set({ draughtActualM: suggestion.toFixed(2).replace('.', ',') })}>{t('voyages.form.apply')}</Button>}
            </Notice>
          )}
          <div className="hv-voyage-form-grid">
            <TextField name="draughtActualM" error={fieldErrors.draughtActualM} inputMode="decimal" label={t('voyages.form.draught')} hint={t('voyages.form.draught_hint')} disabled={frozen} value={form.draughtActualM} onChange={(e) => set({ draughtActualM: e.target.value })} />
            <TextField name="airDraughtCm" error={fieldErrors.airDraughtCm} inputMode="numeric" label={t('voyages.form.air_draught')} hint={t('voyages.form.air_draught_hint')} disabled={frozen} value={form.airDraughtCm} onChange={(e) => set({ airDraughtCm: e.target.value })} />
          </div>
          {!form.isBallast && (
            <DeclarationSection form={form} initiallyOpen={!!(voyage?.cargo_nst_code || voyage?.cargo_adn_un_number)} frozen={frozen} set={set} />
          )}
          <TextAreaField name="notes" label={t('voyages.form.notes')} value={form.notes} onChange={(e) => set({ notes: e.target.value })} />
          {affreteur && (
            <div className="hv-field" data-charter-contract>
              <span className="hv-field__label">{t('voyages.form.charter.contract_label')}</span>
              <span>{t('voyages.form.charter.contract', { ref: voyage?.charter_contract_reference ?? '—', affreteur })}</span>
            </div>
          )}
          {voyage && !form.isBallast && <VoyageStopsSection voyageId={voyage.id} frozen={frozen} />}
          {!voyage && !form.isBallast && <DraftStops stops={drafts} onChange={(next) => dispatch({ type: 'drafts-changed', drafts: next })} />}
          {error && <Notice tone="danger">{error}</Notice>}
        </div>
      )}
    </Modal>
  );
}

