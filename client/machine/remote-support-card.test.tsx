import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import '../core/i18n/i18n';
import { RemoteSupportCard } from './remote-support-card';
import type { RemoteSupportState } from './remote-support';

describe('the remote-support card', () => {
  let state: RemoteSupportState;
  let calls: string[];

  beforeEach(() => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    calls = [];
    state = { available: true, hostname: 'PC-BORD', choice: null, org: { allowed: true }, status: { active: false, managedBy: 'app', localEnabled: false } };
    window.__HALOVARDE__ = {
      invoke: async (name, args) => {
        calls.push(args && Object.keys(args).length ? `${name} ${JSON.stringify(args)}` : name);
        if (name === 'remote_support_set_choice') state = { ...state, choice: { ...args, source: 'ui' } };
        return name === 'remote_support_state' ? structuredClone(state) : null;
      },
    };
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    delete window.__HALOVARDE__;
  });

  const reads = () => calls.filter((c) => c === 'remote_support_state').length;

  it('reads every 5 s while the agent applies the choice, then every minute; the switch writes the choice', async () => {
    render(<RemoteSupportCard />);
    expect((await screen.findByText(/^Application en cours/)).dataset.state).toBe('pending');
    expect(screen.getByRole('switch')).toHaveProperty('checked', true);

    state = { ...state, status: { active: true, id: '987654321', managedBy: 'app', localEnabled: true } };
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(await screen.findByText(/^Prêt : Halovarde peut vous proposer une session\./)).toBeTruthy();
    expect(screen.getByText('987654321')).toBeTruthy();
    const afterReady = reads();
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(reads()).toBe(afterReady);
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(reads()).toBe(afterReady + 1);

    fireEvent.click(screen.getByRole('switch'));
    expect(await screen.findByText('Coupé sur ce PC.')).toBeTruthy();
    expect(calls.find((c) => c.startsWith('remote_support_set_choice'))).toMatch(/^remote_support_set_choice \{"enabled":false,"decidedAt":"\d{4}-\d\d-\d\dT[\d:.]+Z"\}$/);
    expect(screen.getByRole('switch')).toHaveProperty('checked', false);
  });

  it.each<[string, Partial<RemoteSupportState>, string]>([
    ['the agent is not installed', { available: false }, "Non installé sur ce PC. Il sera proposé à la prochaine installation de l'application."],
    ['the position box manages support', { status: { managedBy: 'posbox', active: true, id: '123456' } }, 'Sur ce PC, le support à distance est géré par le programme du boîtier de position, dans sa propre fenêtre.'],
  ])('offers no switch when %s', async (_name, change, text) => {
    state = { ...state, ...change };
    render(<RemoteSupportCard />);
    expect(await screen.findByText(text)).toBeTruthy();
    expect(screen.queryByRole('switch')).toBeNull();
  });

  it('is absent in a plain browser', async () => {
    delete window.__HALOVARDE__;
    const { container } = render(<RemoteSupportCard />);
    await act(() => vi.advanceTimersByTimeAsync(100));
    expect(container.innerHTML).toBe('');
  });
});
