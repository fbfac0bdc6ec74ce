// What a planned voyage is checked against: its route and the lowest bridge on it.
import { useQuery } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { Notice } from '../core/ui/notice';
import { nextBridgeQueryOptions, routeCheckQueryOptions } from './api/get-route-check';
import type { BridgeVerdict } from './journal-types';

const kVerdictTone: Record<BridgeVerdict, 'danger' | 'success' | 'info' | 'warning'> = { blocked: 'danger', ok: 'success', unknown: 'info', lower: 'warning', tight: 'warning' };
const dim = (n: number | null | undefined) => (typeof n === 'number' ? String(n) : '?');

export function PlannedChecks({ voyageId }: { voyageId: string }) {
  const { t } = useTranslation();
  const route = useQuery(routeCheckQueryOptions(voyageId)).data;
  const bridge = useQuery(nextBridgeQueryOptions(voyageId)).data?.lowest_bridge;
  return (
    <div className="hv-stack" data-testid="planned-checks">
      {route?.checked && (route.ok ? (
        <Notice tone="success">
          {t('journal.checks.route_ok', { engine: route.engine === 'vnf' ? 'VNF' : 'EuRIS' })} : {Math.round(route.route?.distance_km ?? 0)} km
          {t('journal.checks.locks', { count: route.route?.locks_count ?? 0 })}
          {route.dimensions ? t('journal.checks.boat', { length: dim(route.dimensions.length_m), beam: dim(route.dimensions.beam_m), draft: dim(route.dimensions.draft_m) }) : ''}
        </Notice>
      ) : (
        <Notice tone="danger">{t('journal.checks.route_failed')}{route.error_message ? ` — ${route.error_message}` : ''}</Notice>
      ))}
      {bridge && (
        <Notice tone={kVerdictTone[bridge.verdict] ?? 'info'}>
          {t(`journal.checks.bridge_${bridge.verdict in kVerdictTone ? bridge.verdict : 'unknown'}`, {
            name: bridge.name, m: (bridge.clearance_cm / 100).toFixed(2), cm: Math.abs(bridge.margin_cm ?? 0),
          })}
        </Notice>
      )}
    </div>
  );
}
