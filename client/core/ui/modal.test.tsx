import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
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
});
