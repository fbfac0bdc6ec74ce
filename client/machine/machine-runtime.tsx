// Always present in the signed-in frame: loads this PC's identity when the user changes and,
// inside the desktop host, sends the desktop heartbeat once the identity is known.
import { useEffect, useRef } from 'react';
import { isDesktopHost } from '../core/host/bridge';
import { useSession } from '../core/session/session';
import { loadMachineIdentity, useMachineIdentity } from './identity-state';
import { startHeartbeat } from './remote-support';

export function MachineRuntime() {
  const userId = useSession((s) => s.user?.id ?? null);
  const identity = useMachineIdentity();
  const boatId = useRef<string | null>(null);
  boatId.current = identity?.boatId ?? null;
  const loaded = identity !== null;

  useEffect(() => {
    void loadMachineIdentity(userId).catch(() => undefined);
  }, [userId]);

  useEffect(() => {
    if (!userId || !loaded || !isDesktopHost()) return;
    return startHeartbeat(() => boatId.current);
  }, [userId, loaded]);

  return null;
}
