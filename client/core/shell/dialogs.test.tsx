import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../api/api-error';
import { choose, confirm, confirmWithCheckbox, DialogHost, showActionError, showAlert } from './dialogs';

describe('dialog host', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    render(<DialogHost />);
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it('confirm: labels, focus on the confirm button after 50 ms, Escape answers false, Enter true', async () => {
    let answer: Promise<boolean> = Promise.resolve(true);
    act(() => {
      answer = confirm({ title: 'Supprimer ?', message: 'Définitif.' });
    });
    const ok = screen.getByRole('button', { name: 'Confirmer' });
    expect(screen.getByRole('button', { name: 'Annuler' })).toBeTruthy();
    expect(document.activeElement).not.toBe(ok);
    act(() => void vi.advanceTimersByTime(50));
    expect(document.activeElement).toBe(ok);
    act(() => void fireEvent.keyDown(window, { key: 'Escape' }));
    expect(await answer).toBe(false);

    act(() => {
      answer = confirm({ title: 'Encore ?', variant: 'danger', confirmLabel: 'Supprimer' });
    });
    expect(screen.getByRole('button', { name: 'Supprimer' }).className).toContain('hv-btn--danger');
    act(() => void fireEvent.keyDown(window, { key: 'Enter' }));
    expect(await answer).toBe(true);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('choose: tells the two buttons apart from a dialog closed without either', async () => {
    let answer: Promise<'confirm' | 'cancel' | null> = Promise.resolve(null);
    const ask = () => act(() => {
      answer = choose({ title: 'Reprendre ?', confirmLabel: 'Reprendre', cancelLabel: 'Nouvelle' });
    });
    ask();
    fireEvent.click(screen.getByRole('button', { name: 'Nouvelle' }));
    expect(await answer).toBe('cancel');
    ask();
    act(() => void fireEvent.keyDown(window, { key: 'Enter' }));
    expect(await answer).toBe('confirm');
    ask();
    act(() => void fireEvent.keyDown(window, { key: 'Escape' }));
    expect(await answer).toBeNull();
    ask();
    fireEvent.click(screen.getByRole('button', { name: 'Fermer' }));
    expect(await answer).toBeNull();
  });

  it('shows one dialog at a time, the next after the first is answered', async () => {
    let first: Promise<boolean> = Promise.resolve(false);
    let second: Promise<boolean> = Promise.resolve(false);
    act(() => {
      first = showAlert({ title: 'Un' });
      second = showActionError(new ApiError(422, 'VALIDATION_ERROR', 'Données invalides', { email: ['Adresse invalide'] }));
    });
    expect(screen.getAllByRole('dialog')).toHaveLength(1);
    expect(screen.queryByRole('button', { name: 'Annuler' })).toBeNull();
    act(() => void fireEvent.click(screen.getByRole('button', { name: 'OK' })));
    expect(await first).toBe(true);
    expect(screen.getByRole('dialog').textContent).toContain("L'action n'a pas abouti");
    expect(screen.getByRole('dialog').textContent).toContain('Données invalides — Email : Adresse invalide');
    act(() => void fireEvent.click(screen.getByRole('button', { name: 'OK' })));
    expect(await second).toBe(true);
  });

  it('confirmWithCheckbox answers the check box state, starting from checkboxDefault', async () => {
    let answer: Promise<{ confirmed: boolean; checked: boolean }> = Promise.resolve({ confirmed: false, checked: false });
    act(() => {
      answer = confirmWithCheckbox({ title: 'Clore ?', checkboxLabel: 'Prévenir l’équipage', checkboxDefault: true });
    });
    const box = screen.getByRole('checkbox') as HTMLInputElement;
    expect(box.checked).toBe(true);
    act(() => void fireEvent.click(box));
    act(() => void fireEvent.click(screen.getByRole('button', { name: 'Confirmer' })));
    expect(await answer).toEqual({ confirmed: true, checked: false });
  });
});
