import { describe, expect, it } from 'vitest';
import type { Message } from '../../core/i18n/message';
import { chartObjectDetails, chartPopupContent } from './chart-popup';

const translate = (m: Message) => `${m.key}${m.values ? JSON.stringify(m.values) : ''}`;

describe('the popup of a chart object', () => {
  it.each([
    ['a known class', { _l: 'BOYSPP', name: 'B12' }, { label: { key: 'voyage_map.ienc_obj.BOYSPP' }, name: 'B12', depth: null }],
    ['a lock basin', { _l: 'lokbsn' }, { label: { key: 'voyage_map.ienc_obj.lokbsn' }, name: null, depth: null }],
    ['another class, shown raw', { _l: 'BCNLAT' }, { label: 'BCNLAT', name: null, depth: null }],
    ['no class', { name: 'Quai' }, { label: { key: 'voyage_map.ienc_object' }, name: 'Quai', depth: null }],
    ['both depths', { _l: 'DEPARE', drval1: 2.5, drval2: 4 }, { label: { key: 'voyage_map.ienc_obj.DEPARE' }, name: null, depth: { key: 'voyage_map.ienc_depth', values: { value: '2.5–4' } } }],
    ['the deep end only', { _l: 'DEPARE', drval2: 3 }, { label: { key: 'voyage_map.ienc_obj.DEPARE' }, name: null, depth: { key: 'voyage_map.ienc_depth', values: { value: '?–3' } } }],
    ['a negative shallow end only', { _l: 'DEPARE', drval1: -0.5 }, { label: { key: 'voyage_map.ienc_obj.DEPARE' }, name: null, depth: { key: 'voyage_map.ienc_depth', values: { value: '-0.5' } } }],
  ])('%s', (_name, properties, details) => {
    expect(chartObjectDetails(properties)).toEqual(details);
  });

  it('writes names and classes from the chart as text, never as markup', () => {
    const hostile = '<img src=x onerror="window.__owned=1">';
    const node = chartPopupContent(chartObjectDetails({ _l: hostile, name: hostile, drval1: hostile }), translate);
    expect(node.querySelector('img')).toBeNull();
    expect(node.querySelector('strong')!.textContent).toBe(hostile);
    expect(node.textContent).toContain(hostile);
    expect([...node.children].map((child) => child.children.length)).toEqual([0, 0, 0]);
  });
});
