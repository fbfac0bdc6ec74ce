// The sheet's first tab: the boat's characteristics, its capacity table (with the tonnage at any
// draught), the AIS transponder check and the current position.
import { useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { parseNumber } from '../core/format/numbers';
import { formatDate, formatNumber } from '../core/i18n/format';
import i18n from '../core/i18n/i18n';
import type { Message } from '../core/i18n/message';
import { Badge } from '../core/ui/badge';
import { Card } from '../core/ui/card';
import { TextField } from '../core/ui/fields';
import { aisIssues, aisSummary, gapPercent, hoursSince, lastStaticAge, positionAge } from './ais-issues';
import { useAisStatic } from './api/get-ais-static';
import { useCurrentPosition } from './api/get-current-position';
import { useShipTypes } from './api/get-ship-types';
import { capacityAt, kCapacityColumns } from './capacity-at';
import { isEmptyValue } from './enrichment-rows';
import type { AisStatic, Boat } from './fleet-types';
import { shipTypeLabel } from './ship-type-label';
import { boatTypeKey } from './visible-boats';

function useMessage() {
  const { t } = useTranslation();
  return (m: Message) => t(m.key, m.values);
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  const { t } = useTranslation();
  const empty = children === null || children === undefined || children === '';
  return (
    <div className="hv-kv">
      <span className="hv-kv__key">{label}</span>
      <span>{empty ? <span className="hv-muted">{t('fleet.sheet.missing')}</span> : children}</span>
    </div>
  );
}

const metres = (v: number | null) => (v === null ? null : `${formatNumber(v)} m`);
const cm = (v: number | null) => (v === null ? null : `${formatNumber(v)} cm`);

function CapacityCard({ boat }: { boat: Boat }) {
  const { t } = useTranslation();
  const [draught, setDraught] = useState('');
  const table = boat.cargo_capacity_table ?? [];
  const at = parseNumber(draught);
  if (table.length === 0) return null;
  return (
    <Card title={t('fleet.capacity.title')}>
      <table className="hv-table hv-capacity-table">
        <thead>
          <tr>
            {(['tirant_eau_m', ...kCapacityColumns] as const).map((c) => <th key={c}>{t(`fleet.capacity.${c}`)}</th>)}
          </tr>
        </thead>
        <tbody>
          {table.map((row, index) => (
            <tr key={index}>
              {(['tirant_eau_m', ...kCapacityColumns] as const).map((c) => <td key={c}>{formatNumber(row[c])}</td>)}
            </tr>
          ))}
          {at !== null && (
            <tr className="hv-capacity-table__computed" data-testid="capacity-at">
              <td>{formatNumber(at)}</td>
              {kCapacityColumns.map((c) => {
                const value = capacityAt(table, at, c);
                return <td key={c}>{value === null ? '—' : formatNumber(value, { maximumFractionDigits: 0 })}</td>;
              })}
            </tr>
          )}
        </tbody>
      </table>
      <TextField label={t('fleet.capacity.at_draught')} inputMode="decimal" value={draught} onChange={(e) => setDraught(e.target.value)} />
    </Card>
  );
}

function AisCard({ boat, ais }: { boat: Boat; ais: AisStatic }) {
  const { t } = useTranslation();
  const say = useMessage();
  const [open, setOpen] = useState(false);
  const now = Date.now();
  const issues = aisIssues(boat, ais, now);
  const summary = aisSummary(issues);
  const tone = 'level' in summary ? (summary.level === 'error' ? 'danger' : 'warning') : 'success';
  const rows: [string, number | null, number | null][] = [
    ['fleet.ais.length', boat.length_overall, ais.length_meters],
    ['fleet.ais.beam', boat.beam_overall, ais.beam_meters],
    ['fleet.ais.draught', boat.draft_max, ais.draught_meters],
  ];
  return (
    <Card title={t('fleet.ais.title')} data-testid="ais-card">
      <Badge tone={tone}>{say(summary)}</Badge>
      <ul className="hv-ais-issues">
        {issues.map((issue, index) => (
          <li key={index} className={issue.level === 'error' ? 'hv-danger' : undefined}>{say(issue)}</li>
        ))}
      </ul>
      <button type="button" className="hv-link-button" aria-expanded={open} onClick={() => setOpen(!open)}>{t('fleet.ais.details')}</button>
      {open && (
        <div className="hv-stack-sm">
          <Row label={t('fleet.ais.last_static')}>{say(lastStaticAge(hoursSince(ais.last_static_at, now)))}</Row>
          <Row label={t('fleet.field.call_sign')}>{ais.callsign}</Row>
          <Row label={t('fleet.ais.type')}>{ais.ship_type_code}</Row>
          <Row label={t('fleet.ais.inland_type')}>{ais.inland_ship_type}</Row>
          <table className="hv-table">
            <thead>
              <tr><th /><th>{t('fleet.ais.entered')}</th><th>AIS</th><th>{t('fleet.ais.gap')}</th></tr>
            </thead>
            <tbody>
              {rows.map(([key, entered, aisValue]) => {
                const gap = entered !== null && aisValue !== null ? gapPercent(entered, aisValue) : null;
                return (
                  <tr key={key}>
                    <td>{t(key)}</td>
                    <td>{formatNumber(entered)}</td>
                    <td>{aisValue === null ? '∅' : formatNumber(aisValue)}</td>
                    <td className={gap === null ? undefined : gap <= 10 ? 'hv-ok' : 'hv-danger'}>{gap === null ? '' : `${Math.round(gap)} %`}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
    </Card>
  );
}

const kSourceLabels: Record<string, [string, string]> = {
  nmea_wifi: ['fleet.position.src_nmea', '±2-5 m'],
  aisstream: ['fleet.position.src_ais', '±10 m'],
  tablet_gps: ['fleet.position.src_tablet', 'fleet.position.variable'],
  lock_passage: ['fleet.position.src_lock', 'fleet.position.lock_hint'],
  planned_route: ['fleet.position.src_route', 'fleet.position.route_hint'],
};

function PositionCard({ boatId }: { boatId: string }) {
  const { t } = useTranslation();
  const say = useMessage();
  const query = useCurrentPosition(boatId);
  const data = query.data;
  const position = data?.position;
  const label = data?.source ? kSourceLabels[data.source] : undefined;
  return (
    <Card title={t('fleet.position.title')} data-testid="position-card">
      {!position ? (
        <p className="hv-muted">{t('fleet.position.none')}</p>
      ) : (
        <div className="hv-stack-sm">
          <Row label={t('fleet.position.coordinates')}>{`${position.latitude.toFixed(5)}, ${position.longitude.toFixed(5)}`}</Row>
          <Row label={t('fleet.position.speed')}>{position.speed_knots === null ? null : `${formatNumber(position.speed_knots, { maximumFractionDigits: 1 })} nd`}</Row>
          <Row label={t('fleet.position.course')}>{position.course_deg === null ? null : `${Math.round(position.course_deg)}°`}</Row>
          <Row label={t('fleet.position.source')}>
            {label ? `${t(label[0])} (#${data.source_priority ?? '?'}, ${i18n.exists(label[1]) ? t(label[1]) : label[1]})` : data.source}
          </Row>
          {position.accuracy_m !== null && <Row label={t('fleet.position.accuracy')}>{`${Math.round(position.accuracy_m)} m`}</Row>}
          {data.age_seconds !== null && <Row label={t('fleet.position.age')}>{say(positionAge(data.age_seconds))}</Row>}
        </div>
      )}
    </Card>
  );
}

export function Characteristics({ boat }: { boat: Boat }) {
  const { t } = useTranslation();
  const ais = useAisStatic(boat.id);
  const shipTypes = useShipTypes();
  const eri = shipTypes.data?.find((s) => String(s.code) === String(boat.inland_vessel_type));
  const power = boat.engine_power_hp !== null ? `${formatNumber(boat.engine_power_hp)} ${t('fleet.units.hp')}` : boat.engine_power_kw !== null ? `${formatNumber(boat.engine_power_kw)} kW` : null;
  const barge = boat.boat_type === 'barge';
  return (
    <div className="hv-sheet-grid">
      <Card title={t('fleet.sheet.identity')}>
        <Row label={t('fleet.field.boat_type')}>{t(boatTypeKey(boat.boat_type))}</Row>
        <Row label={t('fleet.field.eni')}>{boat.eni}</Row>
        {!barge && <Row label={t('fleet.field.mmsi')}>{boat.mmsi}</Row>}
        <Row label={t('fleet.field.national_registration')}>{boat.national_registration}</Row>
        <Row label={t('fleet.field.call_sign')}>{boat.call_sign}</Row>
        <Row label={t('fleet.field.imo_number')}>{boat.imo_number}</Row>
        <Row label={t('fleet.field.construction_year')}>{boat.construction_year}</Row>
        <Row label={t('fleet.field.home_port')}>{boat.home_port}</Row>
        <Row label={t('fleet.field.flag_country_code')}>{boat.flag_country_code}</Row>
        <Row label={t('fleet.field.inland_vessel_type')}>
          {eri ? shipTypeLabel(eri, i18n.language) : isEmptyValue(boat.inland_vessel_type) ? t('fleet.form.eri_auto') : boat.inland_vessel_type}
        </Row>
        <Row label={t('fleet.field.licensee_name')}>{boat.licensee_name}</Row>
        <Row label={t('fleet.field.licensee_attribution_date')}>{boat.licensee_attribution_date ? formatDate(boat.licensee_attribution_date) : null}</Row>
      </Card>
      <Card title={t('fleet.sheet.dimensions')}>
        <Row label={t('fleet.field.length_overall')}>{metres(boat.length_overall)}</Row>
        <Row label={t('fleet.field.beam_overall')}>{metres(boat.beam_overall)}</Row>
        <Row label={t('fleet.field.draft_max')}>{metres(boat.draft_max)}</Row>
        <Row label={t('fleet.field.deadweight_tonnage')}>{boat.deadweight_tonnage === null ? null : `${formatNumber(boat.deadweight_tonnage)} t`}</Row>
        <Row label={t('fleet.field.height_above_keel_cm')}>{cm(boat.height_above_keel_cm)}</Row>
        {boat.wheelhouse_retractable && <Row label={t('fleet.field.height_above_keel_raised_cm')}>{cm(boat.height_above_keel_raised_cm)}</Row>}
        {!barge && (
          <>
            <Row label={t('fleet.card.engine')}>{[boat.engine_brand, boat.engine_model, power].filter(Boolean).join(' ')}</Row>
            <Row label={t('fleet.field.fuel_type')}>{boat.fuel_type ? t(`fleet.fuel.${boat.fuel_type}`) : null}</Row>
          </>
        )}
      </Card>
      {boat.description && (
        <Card title={t('fleet.field.description')}>
          <p className="hv-prewrap">{boat.description}</p>
        </Card>
      )}
      <CapacityCard boat={boat} />
      {!barge && ais.data && <AisCard boat={boat} ais={ais.data} />}
      {!barge && <PositionCard boatId={boat.id} />}
    </div>
  );
}
