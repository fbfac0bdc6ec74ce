import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createConnectionLost, type ConnectionLostView } from './connection-lost';

describe('connection-lost overlay timing', () => {
  let views: ConnectionLostView[];
  let machine: ReturnType<typeof createConnectionLost>;

  beforeEach(() => {
    vi.useFakeTimers();
    views = [];
    machine = createConnectionLost((view) => views.push(view));
  });
  afterEach(() => {
    machine.dispose();
    vi.useRealTimers();
  });

  it('shows nothing for a 2-second drop', () => {
    machine.setOnline(false);
    vi.advanceTimersByTime(2_000);
    machine.setOnline(true);
    vi.advanceTimersByTime(10_000);
    expect(views).toEqual([]);
  });

  it('shows the modal after 2.5 s, then "Connexion rétablie" for 2.5 s once back', () => {
    machine.setOnline(false);
    vi.advanceTimersByTime(2_000);
    machine.setOnline(false); // still offline: the timer is not restarted
    vi.advanceTimersByTime(500);
    expect(machine.get()).toEqual({ modal: true, badge: false, restored: false });
    machine.setOnline(true);
    expect(machine.get()).toEqual({ modal: false, badge: false, restored: true });
    vi.advanceTimersByTime(2_499);
    expect(machine.get().restored).toBe(true);
    vi.advanceTimersByTime(1);
    expect(machine.get().restored).toBe(false);
  });

  it('turns the modal into the badge on "Continuer hors-ligne", and removes it when back', () => {
    machine.setOnline(false);
    vi.advanceTimersByTime(2_500);
    machine.dismiss();
    expect(machine.get()).toEqual({ modal: false, badge: true, restored: false });
    machine.setOnline(false);
    vi.advanceTimersByTime(5_000);
    expect(machine.get().modal).toBe(false);
    machine.setOnline(true);
    expect(machine.get()).toEqual({ modal: false, badge: false, restored: true });
  });

  it('a second short drop after a long one shows nothing new', () => {
    machine.setOnline(false);
    vi.advanceTimersByTime(3_000);
    machine.setOnline(true);
    vi.advanceTimersByTime(3_000);
    const seen = views.length;
    machine.setOnline(false);
    vi.advanceTimersByTime(1_000);
    machine.setOnline(true);
    vi.advanceTimersByTime(5_000);
    expect(views.length).toBe(seen);
  });
});
