// Every help entry of the client, registered at start. A screen adds its own module here.
import { registerHelp } from './help-registry';
import { kShellHelp } from './shell-help';
import { kFleetHelp } from '../../fleet/fleet-help';
import { kVoyagesHelp } from '../../voyages/voyages-help';

registerHelp(kShellHelp);
registerHelp(kFleetHelp);
registerHelp(kVoyagesHelp);
