// The register look-up by MMSI / ENI: codes → one line per source while it runs → review of what
// was found (warnings, conflicts, the draft with its sources) → creation. The polling hook is
// shared with the enrichment of an existing boat.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { apiFetch } from '../core/api/api-fetch';
import { formatActionError } from '../core/shell/action-error';
import { Button } from '../core/ui/button';
import { TextField } from '../core/ui/fields';
import { Modal } from '../core/ui/modal';
import { Notice } from '../core/ui/notice';
import { createBoat } from './api/create-boat';
import type { Boat, LookupPoll, LookupSource } from './fleet-types';
import { kFleetPaths } from './paths';
import { boatFromDraft, canSearch, cleanEni, cleanMmsi, kPollEveryMs, kPollStart, lookupStartBody, nextPollState } from './register-lookup';

export type LookupPhase = { step: 'input'; error?: string } | { step: 'polling'; poll: LookupPoll | null } | { step: 'review'; poll: LookupPoll };

/** Starts a look-up and polls it every 500 ms until done, an error, or five failures in a row. */
export function useRegisterLookup() {
  const [phase, setPhase] = useState<LookupPhase>({ step: 'input' });
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      if (timer.current) clearTimeout(timer.current);
    };
  }, []);

  const start = useCallback(async (mmsi: string, eni: string, boatId?: string) => {
    setPhase({ step: 'polling', poll: null });
    let pendingId: string;
    try {
      const started = await apiFetch<{ pending_id: string }>('/api/boats/lookup/start', { method: 'POST', body: lookupStartBody(mmsi, eni, boatId) });
      pendingId = started.pending_id;
    } catch (err) {
      if (alive.current) setPhase({ step: 'input', error: formatActionError(err) });
      return;
    }
    let state = kPollStart;
    let latest: LookupPoll | null = null;
    const pollOnce = async () => {
      if (!alive.current) return;
      try {
        latest = await apiFetch<LookupPoll>(`/api/boats/lookup/poll/${encodeURIComponent(pendingId)}`);
        state = nextPollState(state, { ok: true, done: latest.done, error: latest.error });
      } catch (err) {
        state = nextPollState(state, { ok: false, error: formatActionError(err) });
      }
      if (!alive.current) return;
      if (latest?.error) return setPhase({ step: 'input', error: latest.error });
      if (state.stopped && latest?.done) return setPhase({ step: 'review', poll: latest });
      if (state.stopped) return setPhase({ step: 'input', error: state.lastError ?? undefined });
      setPhase({ step: 'polling', poll: latest });
      timer.current = setTimeout(() => void pollOnce(), kPollEveryMs);
    };
    await pollOnce();
  }, []);

  const reset = useCallback((error?: string) => setPhase({ step: 'input', error }), []);
  return { phase, start, reset };
}

export function SourceLines({ sources }: { sources: readonly LookupSource[] }) {
  const { t } = useTranslation();
  return (
    <ul className="hv-lookup-sources">
      {sources.map((source) => (
        <li key={source.name} data-status={source.status}>
          <span className="hv-strong">{source.name}</span> — {t(`fleet.lookup.source_${source.status}`, { defaultValue: source.status })}
          {source.latency_ms !== null && source.latency_ms !== undefined && <span className="hv-muted"> ({source.latency_ms} ms)</span>}
          {source.reason && <span className="hv-muted"> · {source.reason}</span>}
        </li>
      ))}
    </ul>
  );
}

/** The codes' inputs; "Rechercher" is enabled with a whole MMSI or ENI. */
export function CodeInputs({ onSearch, error, busy }: { onSearch(mmsi: string, eni: string): void; error?: string; busy?: boolean }) {
  const { t } = useTranslation();
  const [mmsi, setMmsi] = useState('');
  const [eni, setEni] = useState('');
  return (
    <form
      className="hv-stack-sm"
      onSubmit={(event) => {
        event.preventDefault();
        if (canSearch(mmsi, eni)) onSearch(mmsi, eni);
      }}
    >
      {error && <Notice tone="danger">{error}</Notice>}
      <TextField label="MMSI" name="mmsi" inputMode="numeric" value={mmsi} onChange={(e) => setMmsi(cleanMmsi(e.target.value))} hint={t('fleet.lookup.mmsi_hint')} />
      <TextField label="ENI" name="eni" inputMode="numeric" value={eni} onChange={(e) => setEni(cleanEni(e.target.value))} hint={t('fleet.lookup.eni_hint')} />
      <div className="hv-row">
        <Button type="submit" variant="primary" disabled={!canSearch(mmsi, eni)} busy={busy}>{t('fleet.lookup.search')}</Button>
      </div>
    </form>
  );
}

export function Conflicts({ poll }: { poll: LookupPoll }) {
  const { t } = useTranslation();
  return (
    <>
      {poll.conflicts.map((conflict, index) =>
        conflict.type === 'already_in_org' ? (
          <Notice key={index} tone="warning" title={t('fleet.lookup.already_in_org')}>
            <span className="hv-strong">{conflict.field.toUpperCase()}</span> · {conflict.boat_name}{' '}
            {conflict.boat_id && <Link to={kFleetPaths.boat.to({ id: conflict.boat_id })}>{t('fleet.lookup.open_existing')}</Link>}
          </Notice>
        ) : (
          <Notice key={index} tone="warning" title={t('fleet.lookup.claimed')} />
        ),
      )}
    </>
  );
}

function DraftPreview({ poll }: { poll: LookupPoll }) {
  const { t } = useTranslation();
  const entries = Object.entries(poll.draft).filter(([, value]) => value !== null && value !== undefined && value !== '');
  return (
    <div className="hv-stack-sm" data-testid="lookup-draft">
      {entries.map(([field, value]) => (
        <div key={field} className="hv-kv">
          <span className="hv-kv__key">{t(`fleet.field.${field}`, { defaultValue: field })}</span>
          <span>{String(value)}</span>
          {poll.draft_sources[field] && <span className="hv-muted">{poll.draft_sources[field].source}</span>}
        </div>
      ))}
    </div>
  );
}

export function LookupWizard({ onClose, onCreated }: { onClose(): void; onCreated(boat: Boat): void }) {
  const { t } = useTranslation();
  const { phase, start } = useRegisterLookup();
  const [creating, setCreating] = useState(false);
  const [createError, setCreateError] = useState<string | null>(null);

  const create = async (poll: LookupPoll) => {
    setCreating(true);
    setCreateError(null);
    try {
      const boat = await createBoat(boatFromDraft(poll.draft as Record<string, unknown>));
      onCreated(boat);
    } catch (err) {
      setCreateError(formatActionError(err));
    } finally {
      setCreating(false);
    }
  };

  return (
    <Modal title={t('fleet.lookup.title')} onClose={onClose} size="medium">
      {phase.step === 'input' && <CodeInputs onSearch={(mmsi, eni) => void start(mmsi, eni)} error={phase.error} />}
      {phase.step === 'polling' && (
        <div className="hv-stack-sm" role="status">
          <p>{t('fleet.lookup.searching')}</p>
          {phase.poll && <SourceLines sources={phase.poll.sources} />}
        </div>
      )}
      {phase.step === 'review' && (
        <div className="hv-stack-sm">
          <p className="hv-strong">{t('fleet.lookup.sources_asked')}</p>
          <SourceLines sources={phase.poll.sources} />
          {phase.poll.warnings.map((warning, index) => (
            <Notice key={index} tone="warning">{warning}</Notice>
          ))}
          <Conflicts poll={phase.poll} />
          {createError && <Notice tone="danger">{createError}</Notice>}
          {phase.poll.can_create && (
            <>
              <DraftPreview poll={phase.poll} />
              <div className="hv-row">
                <Button variant="primary" busy={creating} onClick={() => void create(phase.poll)}>{t('fleet.lookup.create')}</Button>
              </div>
            </>
          )}
        </div>
      )}
    </Modal>
  );
}
