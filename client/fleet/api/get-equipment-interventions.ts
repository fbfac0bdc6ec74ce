// GET /api/interventions for one piece of equipment: its maintenance history.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';

export interface Intervention {
  id: string;
  reference?: string | null;
  title?: string | null;
  status?: string | null;
  completed_at?: string | null;
  scheduled_at?: string | null;
  created_at?: string | null;
  parts_cost_eur?: number | null;
  labour_cost_eur?: number | null;
  external_cost_eur?: number | null;
}

export async function getEquipmentInterventions(equipmentId: string): Promise<Intervention[]> {
  return (await apiFetch<{ data: Intervention[] }>('/api/interventions', { query: { equipment_id: equipmentId, pageSize: 50 } })).data ?? [];
}

export function equipmentInterventionsQueryOptions(equipmentId: string) {
  return queryOptions({
    queryKey: ['interventions', 'equipment', equipmentId] as const,
    queryFn: () => getEquipmentInterventions(equipmentId),
    retry: false,
  });
}

export function useEquipmentInterventions(equipmentId: string) {
  return useQuery(equipmentInterventionsQueryOptions(equipmentId));
}
