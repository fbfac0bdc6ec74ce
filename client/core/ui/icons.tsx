// The icons the shell and screens use, from one icon set, by name.
import {
  Anchor, ArrowLeftRight, BarChart3, Bell, Binoculars, BookOpen, Building2, Calculator, CalendarDays, ClipboardList, Coins,
  Factory, FileBarChart, FileSignature, FileText, FolderOpen, Fuel, Globe, Hammer, Handshake, HelpCircle, House, Inbox,
  KeyRound, Landmark, Leaf, LifeBuoy, LineChart, LogOut, Mail, Map, Megaphone, Menu, MessageSquare, Monitor, Moon, Package,
  Puzzle, Receipt, Sailboat, ScrollText, Search, Send, Settings2, ShieldCheck, Ship, Sun, Timer, TrendingUp, Users, Webhook,
  Wrench, type LucideIcon,
} from 'lucide-react';

export const kIcons = {
  anchor: Anchor, movements: ArrowLeftRight, chart: BarChart3, bell: Bell, binoculars: Binoculars, book: BookOpen,
  building: Building2, calculator: Calculator, calendar: CalendarDays, clipboard: ClipboardList, coins: Coins,
  factory: Factory, report: FileBarChart, contract: FileSignature, document: FileText, folder: FolderOpen, fuel: Fuel,
  globe: Globe, hammer: Hammer, handshake: Handshake, help: HelpCircle, house: House, inbox: Inbox, key: KeyRound,
  landmark: Landmark, leaf: Leaf, lifebuoy: LifeBuoy, lineChart: LineChart, logout: LogOut, mail: Mail, map: Map,
  megaphone: Megaphone, menu: Menu, message: MessageSquare, monitor: Monitor, moon: Moon, package: Package, puzzle: Puzzle,
  receipt: Receipt, sailboat: Sailboat, scroll: ScrollText, search: Search, send: Send, settings: Settings2,
  shield: ShieldCheck, ship: Ship, sun: Sun, timer: Timer, trend: TrendingUp, users: Users, webhook: Webhook, wrench: Wrench,
} satisfies Record<string, LucideIcon>;

export type IconName = keyof typeof kIcons;

export function Icon({ name, size = 18 }: { name: IconName; size?: number }) {
  const Glyph = kIcons[name];
  return <Glyph size={size} aria-hidden="true" strokeWidth={1.8} />;
}
