// Help of the crew hours and of the working-time report, in the six languages.
import type { HelpEntry } from '../core/help/help-registry';
import { kCrewPaths } from './paths';

const team: HelpEntry = {
  fr: { title: 'Temps de l’équipage', intro: 'Les heures de chaque personne sur la période choisie, calculées à partir des journées d’équipage pointées sur le tableau de bord. Ouvrez une ligne pour voir ses jours, bateau par bateau.', tips: ['Une journée restée ouverte gonfle les heures : clôturez-la depuis le tableau de bord.'] },
  en: { title: 'Crew time', intro: 'Each person’s hours over the chosen period, computed from the crew days clocked on the dashboard. Open a line to see their days, boat by boat.', tips: ['A day left open inflates the hours: close it from the dashboard.'] },
  de: { title: 'Besatzungszeit', intro: 'Die Stunden jeder Person im gewählten Zeitraum, berechnet aus den im Dashboard erfassten Besatzungstagen. Öffnen Sie eine Zeile für ihre Tage, Schiff für Schiff.', tips: ['Ein offen gebliebener Tag bläht die Stunden auf: schließen Sie ihn im Dashboard.'] },
  nl: { title: 'Bemanningstijd', intro: 'De uren van elke persoon over de gekozen periode, berekend uit de bemanningsdagen die op het dashboard zijn geregistreerd. Open een regel voor de dagen, schip per schip.', tips: ['Een open gebleven dag blaast de uren op: sluit hem via het dashboard.'] },
  it: { title: 'Tempo dell’equipaggio', intro: 'Le ore di ogni persona nel periodo scelto, calcolate dalle giornate d’equipaggio timbrate sulla bacheca. Aprite una riga per vederne i giorni, battello per battello.', tips: ['Una giornata rimasta aperta gonfia le ore: chiudetela dalla bacheca.'] },
  es: { title: 'Tiempo de la tripulación', intro: 'Las horas de cada persona en el periodo elegido, calculadas a partir de las jornadas fichadas en el panel. Abra una línea para ver sus días, barco por barco.', tips: ['Una jornada que quedó abierta infla las horas: ciérrela desde el panel.'] },
};

const work: HelpEntry = {
  fr: { title: 'Temps de travail', intro: 'Les heures par personne et par fonction tirées du livre de bord, pour préparer les fiches de paie. Les journées d’équipage encore ouvertes sont listées à part : leurs heures ne sont pas comptées.', tips: ['**Exporter CSV** donne un fichier à ouvrir dans un tableur.'] },
  en: { title: 'Working time', intro: 'Hours per person and function taken from the logbook, to prepare payslips. Crew days still open are listed apart: their hours are not counted.', tips: ['**Export CSV** gives a file to open in a spreadsheet.'] },
  de: { title: 'Arbeitszeit', intro: 'Stunden je Person und Funktion aus dem Bordbuch, zur Vorbereitung der Lohnabrechnung. Noch offene Besatzungstage stehen gesondert: ihre Stunden zählen nicht.', tips: ['**CSV exportieren** liefert eine Datei für eine Tabellenkalkulation.'] },
  nl: { title: 'Werktijd', intro: 'Uren per persoon en functie uit het logboek, voor de loonstroken. Nog open bemanningsdagen staan apart: hun uren tellen niet mee.', tips: ['**CSV exporteren** geeft een bestand voor een spreadsheet.'] },
  it: { title: 'Tempo di lavoro', intro: 'Ore per persona e funzione tratte dal giornale di bordo, per preparare le buste paga. Le giornate ancora aperte sono elencate a parte: le loro ore non sono contate.', tips: ['**Esporta CSV** fornisce un file da aprire in un foglio di calcolo.'] },
  es: { title: 'Tiempo de trabajo', intro: 'Horas por persona y función tomadas del libro de a bordo, para preparar las nóminas. Las jornadas aún abiertas se listan aparte: sus horas no se cuentan.', tips: ['**Exportar CSV** da un archivo para abrir en una hoja de cálculo.'] },
};

export const kCrewHelp: Record<string, HelpEntry> = {
  [kCrewPaths.teamTime.pattern]: team,
  [kCrewPaths.workTime.pattern]: work,
};
