// The connection-lost overlay's timing. Going offline starts a 2.5-second timer (not restarted
// while it runs); when it fires the modal shows. "Continuer hors-ligne" swaps the modal for a
// small badge. Coming back online cancels the timer and removes both; if the modal had been
// shown, "Connexion rétablie" shows for 2.5 seconds. A drop shorter than 2.5 s shows nothing.

export const kConnectionLostDelayMs = 2_500;
export const kRestoredNoticeMs = 2_500;

export interface ConnectionLostView {
  modal: boolean;
  badge: boolean;
  restored: boolean;
}

export interface ConnectionLost {
  get(): ConnectionLostView;
  setOnline(online: boolean): void;
  /** "Continuer hors-ligne". */
  dismiss(): void;
  dispose(): void;
}

export function createConnectionLost(onChange: (view: ConnectionLostView) => void): ConnectionLost {
  let view: ConnectionLostView = { modal: false, badge: false, restored: false };
  let lostTimer: ReturnType<typeof setTimeout> | null = null;
  let restoredTimer: ReturnType<typeof setTimeout> | null = null;
  let shownThisDrop = false;

  const update = (next: Partial<ConnectionLostView>) => {
    view = { ...view, ...next };
    onChange(view);
  };
  const clear = (timer: ReturnType<typeof setTimeout> | null) => timer && clearTimeout(timer);

  return {
    get: () => view,
    setOnline(online) {
      if (!online) {
        if (lostTimer || view.modal || view.badge) return;
        lostTimer = setTimeout(() => {
          lostTimer = null;
          shownThisDrop = true;
          clear(restoredTimer);
          update({ modal: true, badge: false, restored: false });
        }, kConnectionLostDelayMs);
        return;
      }
      clear(lostTimer);
      lostTimer = null;
      if (!shownThisDrop) return;
      shownThisDrop = false;
      clear(restoredTimer);
      update({ modal: false, badge: false, restored: true });
      restoredTimer = setTimeout(() => {
        restoredTimer = null;
        update({ restored: false });
      }, kRestoredNoticeMs);
    },
    dismiss() {
      if (view.modal) update({ modal: false, badge: true });
    },
    dispose() {
      clear(lostTimer);
      clear(restoredTimer);
    },
  };
}
