// The subsystems of the application, each through its manifest. A new subsystem adds its line here.
import { kCommercialManifest } from '../commercial/register';
import { kCoreManifest } from '../core/register';
import { kCrewManifest } from '../crew/register';
import type { Manifest } from '../core/shell/manifest';
import { kFleetManifest } from '../fleet/register';
import { kJournalManifest } from '../journal/register';
import { kLogbookManifest } from '../logbook/register';
import { kMachineManifest } from '../machine/register';
import { kPendingManifest } from '../pending/register';
import { kVoyagesManifest } from '../voyages/register';

export const kManifests: readonly Manifest[] = [
  kCoreManifest,
  kMachineManifest,
  kFleetManifest,
  kVoyagesManifest,
  kJournalManifest,
  kCommercialManifest,
  kLogbookManifest,
  kCrewManifest,
  kPendingManifest,
];
