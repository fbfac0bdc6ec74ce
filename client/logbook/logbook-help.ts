// Help of the regulatory logbook, in the six languages.
import type { HelpEntry } from '../core/help/help-registry';
import { kLogbookPaths } from './paths';

const days: HelpEntry = {
  fr: {
    title: 'Livre de bord',
    intro: 'Jour par jour et par bateau : le mode d’exploitation, le temps de navigation et, pour chaque membre d’équipage, le travail et le repos. Les journées se remplissent des voyages et du pointage de l’équipage ; vous les complétez, les corrigez, les signez et les imprimez.',
    zones: [
      { id: 1, label: 'Bateau et mois', text: 'Choisissez le bateau et passez d’un mois à l’autre avec les flèches.' },
      { id: 2, label: 'Renseigner une journée', text: 'Une date et son **mode d’exploitation** (A1, A2 ou B) ; la description du mode s’affiche sous le formulaire.' },
      { id: 3, label: 'Journées', text: '• **Recalculer** reprend la navigation à partir des événements du voyage.\n• **Modifier les heures** : les plages de travail du membre ; le repos est ce qui reste des 24 heures.\n• **Signer la journée** demande votre mot de passe ; ensuite plus rien ne change.' },
    ],
    tips: ['Les manquements au mode (navigation trop longue, repos trop court) s’affichent sur la journée, sans la masquer.', 'Un membre « En cours » a sa journée d’équipage ouverte : ses heures se corrigent une fois la journée close.'],
  },
  en: {
    title: 'Logbook',
    intro: 'Day by day and per boat: the operating mode, the navigation time and, for each crew member, work and rest. Days fill from the voyages and the crew’s clocking; you complete, correct, sign and print them.',
    zones: [
      { id: 1, label: 'Boat and month', text: 'Choose the boat and move from month to month with the arrows.' },
      { id: 2, label: 'Record a day', text: 'A date and its **operating mode** (A1, A2 or B); the mode’s description shows under the form.' },
      { id: 3, label: 'Days', text: '• **Recompute** takes the navigation again from the voyage’s events.\n• **Edit hours**: the member’s work periods; rest is what remains of the 24 hours.\n• **Sign the day** asks for your password; nothing changes afterwards.' },
    ],
    tips: ['Breaches of the mode (navigation too long, rest too short) show on the day without hiding it.', 'A member shown “In progress” has an open crew day: their hours can be corrected once the day is closed.'],
  },
  de: {
    title: 'Bordbuch',
    intro: 'Tag für Tag und je Schiff: die Betriebsform, die Fahrzeit und für jedes Besatzungsmitglied Arbeit und Ruhe. Die Tage füllen sich aus den Reisen und der Zeiterfassung der Besatzung; Sie ergänzen, korrigieren, unterschreiben und drucken sie.',
    zones: [
      { id: 1, label: 'Schiff und Monat', text: 'Wählen Sie das Schiff und wechseln Sie mit den Pfeilen den Monat.' },
      { id: 2, label: 'Tag erfassen', text: 'Ein Datum und seine **Betriebsform** (A1, A2 oder B); ihre Beschreibung steht unter dem Formular.' },
      { id: 3, label: 'Tage', text: '• **Neu berechnen** übernimmt die Fahrzeit erneut aus den Reiseereignissen.\n• **Zeiten ändern**: die Arbeitszeiträume des Mitglieds; Ruhe ist der Rest der 24 Stunden.\n• **Tag unterschreiben** verlangt Ihr Passwort; danach ändert sich nichts mehr.' },
    ],
    tips: ['Verstöße gegen die Betriebsform (zu lange Fahrt, zu kurze Ruhe) stehen am Tag, ohne ihn zu verbergen.', 'Ein Mitglied „Läuft“ hat einen offenen Besatzungstag: seine Zeiten lassen sich nach dessen Abschluss korrigieren.'],
  },
  nl: {
    title: 'Logboek',
    intro: 'Dag voor dag en per schip: de exploitatiewijze, de vaartijd en voor elk bemanningslid werk en rust. De dagen vullen zich uit de reizen en de tijdregistratie van de bemanning; u vult ze aan, corrigeert, ondertekent en drukt ze af.',
    zones: [
      { id: 1, label: 'Schip en maand', text: 'Kies het schip en ga met de pijlen van maand naar maand.' },
      { id: 2, label: 'Dag invullen', text: 'Een datum en de **exploitatiewijze** (A1, A2 of B); de beschrijving staat onder het formulier.' },
      { id: 3, label: 'Dagen', text: '• **Herberekenen** neemt de vaartijd opnieuw uit de gebeurtenissen van de reis.\n• **Uren wijzigen**: de werkperiodes van het lid; rust is wat van de 24 uur overblijft.\n• **Dag ondertekenen** vraagt uw wachtwoord; daarna verandert er niets meer.' },
    ],
    tips: ['Overtredingen van de wijze (te lang varen, te korte rust) staan bij de dag, zonder hem te verbergen.', 'Een lid “Lopend” heeft een open bemanningsdag: zijn uren zijn te corrigeren zodra die dag gesloten is.'],
  },
  it: {
    title: 'Giornale di bordo',
    intro: 'Giorno per giorno e per battello: il modo di esercizio, il tempo di navigazione e, per ogni membro dell’equipaggio, lavoro e riposo. I giorni si riempiono dai viaggi e dalle timbrature dell’equipaggio; li completate, correggete, firmate e stampate.',
    zones: [
      { id: 1, label: 'Battello e mese', text: 'Scegliete il battello e passate da un mese all’altro con le frecce.' },
      { id: 2, label: 'Compila un giorno', text: 'Una data e il suo **modo di esercizio** (A1, A2 o B); la descrizione compare sotto il modulo.' },
      { id: 3, label: 'Giorni', text: '• **Ricalcola** riprende la navigazione dagli eventi del viaggio.\n• **Modifica orari**: i periodi di lavoro del membro; il riposo è quanto resta delle 24 ore.\n• **Firma il giorno** chiede la vostra password; poi nulla cambia più.' },
    ],
    tips: ['Le violazioni del modo (navigazione troppo lunga, riposo troppo breve) compaiono sul giorno senza nasconderlo.', 'Un membro «In corso» ha la giornata d’equipaggio aperta: i suoi orari si correggono a giornata chiusa.'],
  },
  es: {
    title: 'Libro de a bordo',
    intro: 'Día a día y por barco: el modo de explotación, el tiempo de navegación y, para cada tripulante, trabajo y descanso. Los días se rellenan con los viajes y el fichaje de la tripulación; usted los completa, corrige, firma e imprime.',
    zones: [
      { id: 1, label: 'Barco y mes', text: 'Elija el barco y pase de un mes a otro con las flechas.' },
      { id: 2, label: 'Registrar un día', text: 'Una fecha y su **modo de explotación** (A1, A2 o B); la descripción aparece bajo el formulario.' },
      { id: 3, label: 'Días', text: '• **Recalcular** toma de nuevo la navegación de los eventos del viaje.\n• **Modificar horas**: los periodos de trabajo del tripulante; el descanso es lo que queda de las 24 horas.\n• **Firmar el día** pide su contraseña; después nada cambia.' },
    ],
    tips: ['Los incumplimientos del modo (navegación demasiado larga, descanso demasiado corto) aparecen en el día sin ocultarlo.', 'Un tripulante «En curso» tiene la jornada abierta: sus horas se corrigen cuando se cierre.'],
  },
};

export const kLogbookHelp: Record<string, HelpEntry> = {
  [kLogbookPaths.days.pattern]: days,
};
