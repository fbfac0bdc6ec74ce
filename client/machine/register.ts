// Plugs this PC's pieces into the shell: the update banner, the device banner, the update
// section of the diagnostics page and the always-present runtime (identity, heartbeat).
import { registerShellOverlay, registerShellSlot } from '../core/shell/shell-slots';
import { DeviceBanner } from './device-banner';
import { DiagUpdate } from './diag-update';
import { MachineRuntime } from './machine-runtime';
import { UpdateBanner } from './update-banner';
import './machine.css';

let registered = false;

export function registerMachine(): void {
  if (registered) return;
  registered = true;
  registerShellSlot('updateBanner', UpdateBanner);
  registerShellSlot('deviceBanner', DeviceBanner);
  registerShellSlot('diagUpdate', DiagUpdate);
  registerShellOverlay('machine', MachineRuntime);
}
