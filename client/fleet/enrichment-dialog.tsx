// "Compléter via MMSI/ENI": the register look-up for an existing boat, the found values that
// differ from the boat's, and either a PATCH of the ticked ones or (inside the form) a copy.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatActionError } from '../core/shell/action-error';
import { Badge } from '../core/ui/badge';
import { Button } from '../core/ui/button';
import { Checkbox } from '../core/ui/fields';
import { Modal } from '../core/ui/modal';
import { Notice } from '../core/ui/notice';
import { patchBoat } from './api/patch-boat';
import { enrichmentPatch, enrichmentRows, isEmptyValue } from './enrichment-rows';
import type { Boat } from './fleet-types';
import { Conflicts, SourceLines, useRegisterLookup } from './lookup-wizard';

export interface EnrichmentDialogProps {
  boat: Pick<Boat, 'id' | 'mmsi' | 'eni'> & Record<string, unknown>;
  onClose(): void;
  /** Inside the form: receives the ticked values instead of a PATCH. */
  onApply?(values: Record<string, unknown>): void;
}

function show(value: unknown): string {
  return isEmptyValue(value) ? '—' : String(value);
}

export function EnrichmentDialog({ boat, onClose, onApply }: EnrichmentDialogProps) {
  const { t } = useTranslation();
  const { phase, start } = useRegisterLookup();
  const started = useRef(false);
  const hasCode = !isEmptyValue(boat.mmsi) || !isEmptyValue(boat.eni);
  const [ticked, setTicked] = useState<Set<string> | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (started.current || !hasCode) return;
    started.current = true;
    void start(boat.mmsi ?? '', boat.eni ?? '', boat.id);
  }, [boat, hasCode, start]);

  const poll = phase.step === 'review' ? phase.poll : null;
  const rows = useMemo(() => (poll ? enrichmentRows(boat, poll.draft as Record<string, unknown>, poll.draft_sources) : []), [boat, poll]);
  const chosen = ticked ?? new Set(rows.filter((r) => r.empty).map((r) => r.field));
  const toggle = (field: string) => {
    const next = new Set(chosen);
    if (next.has(field)) next.delete(field);
    else next.add(field);
    setTicked(next);
  };

  const apply = async () => {
    const values = enrichmentPatch(rows, chosen);
    if (onApply) {
      onApply(values);
      onClose();
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await patchBoat(boat.id, values);
      onClose();
    } catch (err) {
      setError(formatActionError(err));
    } finally {
      setBusy(false);
    }
  };

  const anySuccess = poll?.sources.some((s) => s.status === 'success') ?? false;
  return (
    <Modal title={t('fleet.enrich.title')} onClose={onClose} size="medium">
      {!hasCode && <Notice tone="info">{t('fleet.enrich.no_code')}</Notice>}
      {hasCode && phase.step === 'input' && <Notice tone="danger">{phase.error ?? t('fleet.enrich.no_result')}</Notice>}
      {phase.step === 'polling' && (
        <div role="status">
          <p>{t('fleet.lookup.searching')}</p>
          {phase.poll && <SourceLines sources={phase.poll.sources} />}
        </div>
      )}
      {poll && (
        <div className="hv-stack-sm">
          <p className="hv-strong">{t('fleet.lookup.sources_asked')}</p>
          <SourceLines sources={poll.sources} />
          {poll.warnings.map((warning, index) => (
            <Notice key={index} tone="warning">{warning}</Notice>
          ))}
          <Conflicts poll={poll} />
          {error && <Notice tone="danger">{error}</Notice>}
          {rows.length === 0 ? (
            <Notice tone="info">{anySuccess ? t('fleet.enrich.nothing') : t('fleet.enrich.no_result')}</Notice>
          ) : (
            <>
              <table className="hv-table">
                <thead>
                  <tr>
                    <th />
                    <th>{t('fleet.enrich.field')}</th>
                    <th>{t('fleet.enrich.current')}</th>
                    <th>{t('fleet.enrich.found')}</th>
                  </tr>
                </thead>
                <tbody>
                  {rows.map((row) => (
                    <tr key={row.field}>
                      <td>
                        <Checkbox label="" aria-label={t(`fleet.field.${row.field}`)} checked={chosen.has(row.field)} onChange={() => toggle(row.field)} />
                      </td>
                      <td>{t(`fleet.field.${row.field}`)}</td>
                      <td>{row.empty ? <Badge tone="warning">{t('fleet.enrich.empty')}</Badge> : show(row.current)}</td>
                      <td>
                        {show(row.found)} {row.source && <span className="hv-muted">({row.source})</span>}
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
              <div className="hv-row">
                <Button variant="primary" busy={busy} disabled={chosen.size === 0} onClick={() => void apply()}>
                  {t('fleet.enrich.apply', { count: chosen.size })}
                </Button>
              </div>
            </>
          )}
        </div>
      )}
    </Modal>
  );
}
