// The paths of the voyage pages.
import { routePath } from '../core/shell/route-path';

export const kVoyagesPaths = {
  voyages: routePath('/armateur/voyages'),
  voyage: routePath('/armateur/voyages/:id'),
  itinerary: routePath('/armateur/voyages/:id/itineraire'),
  map: routePath('/armateur/voyages/:id/carte'),
  stats: routePath('/armateur/voyages/:id/stats'),
  photos: routePath('/armateur/voyages/:id/photos'),
  documents: routePath('/armateur/voyages/:id/documents'),
  conditions: routePath('/armateur/voyages/:id/conditions'),
} as const;
