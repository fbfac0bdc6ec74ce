import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import '../i18n/i18n';
import { Modal } from './modal';

afterEach(cleanup);

describe('Modal', () => {
  it('gives Escape and Enter to the topmost dialog only, then to the one below once it closes', () => {
    const closeForm = vi.fn();
    const enterForm = vi.fn();
    function Stacked() {
      const [question, setQuestion] = useState(true);
      return (
        <Modal title="Voyage" onClose={closeForm} onEnter={enterForm}>
          {/* A new callback on every render must not move the form above the question. */}
          <span>{String(question)}</span>
          {question && (
            <Modal title="Escale" onClose={() => setQuestion(false)}>
              question
            </Modal>
          )}
        </Modal>
      );
    }
    render(<Stacked />);
    act(() => void fireEvent.keyDown(window, { key: 'Enter' }));
    expect(enterForm).not.toHaveBeenCalled();
    act(() => void fireEvent.keyDown(window, { key: 'Escape' }));
    expect(screen.queryByText('question')).toBeNull();
    expect(closeForm).not.toHaveBeenCalled();
    act(() => void fireEvent.keyDown(window, { key: 'Escape' }));
    expect(closeForm).toHaveBeenCalledTimes(1);
  });

  it('closes through its own close button, the one of a dialog above leaving the one below open', () => {
    const closeForm = vi.fn();
    const closeQuestion = vi.fn();
    render(
      <Modal title="Voyage" onClose={closeForm} footer={<button type="button">Créer</button>}>
        <Modal title="Escale" onClose={closeQuestion}>question</Modal>
      </Modal>,
    );
    const [formClose, questionClose] = screen.getAllByRole('button', { name: 'Fermer' });
    act(() => void fireEvent.click(questionClose));
    expect([closeQuestion.mock.calls.length, closeForm.mock.calls.length]).toEqual([1, 0]);
    act(() => void fireEvent.click(formClose));
    expect(closeForm).toHaveBeenCalledTimes(1);
    // The close button is no part of the title, which names the dialog.
    expect(screen.getByRole('dialog', { name: 'Voyage' })).toBeTruthy();
  });
});
