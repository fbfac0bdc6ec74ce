// The boat sheet's tab row, shared by the sheet and the equipment page so that the equipment
// stays one of the sheet's tabs. On the sheet its own tabs switch the view; from the equipment
// page they lead back to the sheet on that tab.
import { useTranslation } from 'react-i18next';
import { Tabs, type TabItem } from '../core/ui/tabs';
import { kFleetPaths } from './paths';

export const kSheetTabs = ['characteristics', 'engines', 'certificates', 'photos', 'consumption'] as const;
export type SheetTab = (typeof kSheetTabs)[number];

export function tabOf(param: string | null): SheetTab {
  return kSheetTabs.includes(param as SheetTab) ? (param as SheetTab) : 'characteristics';
}

/** The sheet's address on a tab (the characteristics tab has no parameter). */
export function sheetTabPath(boatId: string, tab: SheetTab): string {
  const sheet = kFleetPaths.boat.to({ id: boatId });
  return tab === 'characteristics' ? sheet : `${sheet}?tab=${tab}`;
}

export function BoatSheetTabs({ boatId, selected, onSelect }: { boatId: string; selected: SheetTab | 'equipments'; onSelect?(tab: SheetTab): void }) {
  const { t } = useTranslation();
  const tabs: TabItem<SheetTab | 'equipments'>[] = [
    ...kSheetTabs.map((name) => ({ id: name, label: t(`fleet.sheet.tab_${name}`), to: onSelect ? undefined : sheetTabPath(boatId, name) })),
    { id: 'equipments', label: t('fleet.sheet.tab_equipments'), to: kFleetPaths.boatEquipments.to({ id: boatId }) },
  ];
  return <Tabs tabs={tabs} selected={selected} onSelect={(id) => id !== 'equipments' && onSelect?.(id)} />;
}
