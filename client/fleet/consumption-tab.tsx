// The sheet's consumption: the model's calibration, its figures, the curve with the observed
// points, the recent voyages, and below the used-oil control log.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { apiFetch } from '../core/api/api-fetch';
import { invalidate } from '../core/api/invalidate';
import { formatDate, formatNumber } from '../core/i18n/format';
import { useCan } from '../core/session/session';
import { showActionError } from '../core/shell/dialogs';
import { Badge } from '../core/ui/badge';
import { Button } from '../core/ui/button';
import { Card } from '../core/ui/card';
import { Loading } from '../core/ui/loading';
import { Notice } from '../core/ui/notice';
import { toast } from '../core/ui/toast';
import { consumptionProfileQueryOptions, useConsumption } from './api/get-consumption-profile';
import { calibrationBadge, chartScale, markerRadius, voyageDelta } from './consumption-figures';
import type { Boat, ConsumptionProfile } from './fleet-types';
import { kVoyagesPaths } from '../voyages';
import { OilWasteLog } from './oil-waste-log';

const W = 600;
const H = 240;
const PAD = 32;

function Chart({ profile }: { profile: ConsumptionProfile }) {
  const { t } = useTranslation();
  const { maxSpeed, maxLph } = chartScale([...profile.theoretical_curve, ...profile.observed_points]);
  const x = (speed: number) => PAD + (speed / maxSpeed) * (W - 2 * PAD);
  const y = (lph: number) => H - PAD - (lph / maxLph) * (H - 2 * PAD);
  const line = profile.theoretical_curve.map((p) => `${x(p.speed_knots).toFixed(1)},${y(p.liters_per_hour).toFixed(1)}`).join(' ');
  const ticks = Array.from({ length: Math.floor(maxSpeed / 2) + 1 }, (_, i) => i * 2);
  return (
    <svg className="hv-consumption-chart" viewBox={`0 0 ${W} ${H}`} role="img" aria-label={t('fleet.consumption.chart')}>
      {[0.25, 0.5, 0.75, 1].map((q) => (
        <g key={q}>
          <line x1={PAD} x2={W - PAD} y1={y(maxLph * q)} y2={y(maxLph * q)} className="hv-chart-grid" />
          <text x={4} y={y(maxLph * q) + 4} className="hv-chart-label">{Math.round(maxLph * q)}</text>
        </g>
      ))}
      {ticks.map((s) => <text key={s} x={x(s)} y={H - 10} textAnchor="middle" className="hv-chart-label">{s}</text>)}
      <polyline points={line} fill="none" className="hv-chart-line" />
      {profile.observed_points.map((p, i) => <circle key={i} cx={x(p.speed_knots)} cy={y(p.liters_per_hour)} r={markerRadius(p.samples)} className="hv-chart-point" />)}
    </svg>
  );
}

function engineProfileText(profile: ConsumptionProfile, t: (k: string, v?: Record<string, unknown>) => string): string {
  const e = profile.engine_profile;
  if (e.display_name) return e.display_name;
  const brand = [e.brand, e.model].filter(Boolean).join(' ');
  if (brand) return brand;
  if (e.power_hp) return `${formatNumber(e.power_hp)} ${t('fleet.units.hp')}`;
  return t('fleet.consumption.default_profile');
}

export default function ConsumptionTab({ boat }: { boat: Boat }) {
  const { t } = useTranslation();
  const query = useConsumption(boat.id);
  const canUpdate = useCan('boat:update');
  const [busy, setBusy] = useState(false);

  const recalibrate = async () => {
    setBusy(true);
    try {
      const answer = await apiFetch<{ factor: number; voyages_used: number }>(`/api/boats/${encodeURIComponent(boat.id)}/consumption/recalibrate`, { method: 'POST', body: {} });
      toast(t('fleet.consumption.recalibrated', { factor: answer.factor.toFixed(3), n: answer.voyages_used, count: answer.voyages_used }), 'success');
      await invalidate(consumptionProfileQueryOptions(boat.id).queryKey);
    } catch (err) {
      await showActionError(err, t('fleet.consumption.recalibrate_failed'));
    } finally {
      setBusy(false);
    }
  };

  let body;
  if (query.isPending) body = <Loading />;
  else if (query.isError) body = <Notice tone="danger">{query.error.message}</Notice>;
  else {
    const profile = query.data;
    const c = profile.calibration;
    const badge = calibrationBadge(c.refills_used, c.expected_accuracy_pct);
    body = (
      <>
        <Card title={t('fleet.consumption.title')} data-testid="consumption-card">
          <div className="hv-row">
            <Badge tone={badge.tone}>{t(badge.key, badge.values)}</Badge>
            {c.refills_used >= 4 && <span className="hv-muted">{t('fleet.consumption.calibrated_on', { count: c.voyages_used })}</span>}
            {canUpdate && <Button busy={busy} onClick={() => void recalibrate()}>{t('fleet.consumption.recalibrate')}</Button>}
          </div>
          <div className="hv-kv"><span className="hv-kv__key">{t('fleet.consumption.factor')}</span><span>×{c.factor.toFixed(3)}</span></div>
          <div className="hv-kv"><span className="hv-kv__key">{t('fleet.consumption.voyages_used')}</span><span>{c.voyages_used}</span></div>
          {c.real_liters > 0 && <div className="hv-kv"><span className="hv-kv__key">{t('fleet.consumption.real_liters')}</span><span>{formatNumber(c.real_liters)} l</span></div>}
          {c.estimated_liters > 0 && <div className="hv-kv"><span className="hv-kv__key">{t('fleet.consumption.estimated_liters')}</span><span>{formatNumber(c.estimated_liters)} l</span></div>}
          {c.std_dev_pct !== null && <div className="hv-kv"><span className="hv-kv__key">{t('fleet.consumption.std_dev')}</span><span>±{c.std_dev_pct.toFixed(1)} %</span></div>}
          {c.calibrated_at && <div className="hv-kv"><span className="hv-kv__key">{t('fleet.consumption.calibrated_at')}</span><span>{formatDate(c.calibrated_at)}</span></div>}
          <div className="hv-kv"><span className="hv-kv__key">{t('fleet.consumption.engine_profile')}</span><span>{engineProfileText(profile, t)}</span></div>
          <Chart profile={profile} />
        </Card>
        <Card title={t('fleet.consumption.recent')}>
          {profile.recent_voyages.length === 0 ? (
            <p className="hv-muted">{t('fleet.consumption.no_voyage')}</p>
          ) : (
            <table className="hv-table">
              <thead>
                <tr>
                  <th>{t('fleet.consumption.reference')}</th><th>{t('fleet.consumption.route')}</th><th>{t('fleet.consumption.closed')}</th>
                  <th>{t('fleet.consumption.estimated')}</th><th>{t('fleet.consumption.actual')}</th><th>Δ</th>
                </tr>
              </thead>
              <tbody>
                {profile.recent_voyages.map((v) => {
                  const delta = voyageDelta(v.estimated_liters, v.actual_liters);
                  return (
                    <tr key={v.voyage_id}>
                      <td><Link to={kVoyagesPaths.voyage.to({ id: v.voyage_id })}>{v.reference ?? v.voyage_id}</Link></td>
                      <td>{v.route}</td>
                      <td>{formatDate(v.closed_at)}</td>
                      <td>{formatNumber(v.estimated_liters)}</td>
                      <td>{formatNumber(v.actual_liters)}</td>
                      <td>{delta && `${delta} %`}</td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          )}
        </Card>
      </>
    );
  }
  return (
    <div className="hv-stack">
      {body}
      <OilWasteLog boatId={boat.id} />
    </div>
  );
}
