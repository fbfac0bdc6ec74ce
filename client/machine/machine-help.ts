// Help of the dashboard, in the six languages.
import type { HelpEntry } from '../core/help/help-registry';
import { kShellPaths } from '../core/shell/shell-paths';

const dashboard: HelpEntry = {
  fr: {
    title: 'Tableau de bord et navigation',
    subtitle: "Le cadre de toutes les pages d'Halovarde",
    intro: "Le menu de gauche mène à chaque écran auquel votre rôle donne accès. Les pastilles rouges comptent ce qui attend votre attention.",
    zones: [
      { id: 1, label: 'Menu de navigation', text: 'Les rubriques sont regroupées ; un seul groupe est ouvert à la fois et celui de la page affichée s’ouvre tout seul.' },
      { id: 2, label: 'Votre profil', text: 'Vos initiales, votre nom et votre rôle. Un clic ouvre votre profil.' },
      { id: 3, label: 'Langue et thème', text: '• **Langue** : six langues, mémorisées sur cet appareil.\n• **Thème** : clair, sombre, ou celui de votre appareil.' },
      { id: 4, label: 'Se déconnecter', text: 'Les saisies faites hors ligne sont envoyées avant la déconnexion quand le réseau le permet.' },
    ],
    tips: ['Sur une petite fenêtre, le menu s’ouvre avec le bouton **☰** en haut à gauche.', 'Hors réseau, vous pouvez continuer : vos saisies partent dès le retour de la connexion.'],
  },
  en: {
    title: 'Dashboard and navigation',
    subtitle: 'The frame of every Halovarde page',
    intro: 'The menu on the left leads to every screen your role gives access to. Red badges count what needs your attention.',
    zones: [
      { id: 1, label: 'Navigation menu', text: 'Sections are grouped; one group is open at a time and the group of the current page opens by itself.' },
      { id: 2, label: 'Your profile', text: 'Your initials, name and role. Click to open your profile.' },
      { id: 3, label: 'Language and theme', text: '• **Language**: six languages, remembered on this device.\n• **Theme**: light, dark, or your device’s.' },
      { id: 4, label: 'Sign out', text: 'Entries made offline are sent before signing out when the network allows it.' },
    ],
    tips: ['In a small window, open the menu with the **☰** button at the top left.', 'Without network you can keep working: your entries are sent as soon as the connection returns.'],
  },
  de: {
    title: 'Dashboard und Navigation',
    subtitle: 'Der Rahmen aller Halovarde-Seiten',
    intro: 'Das Menü links führt zu jedem Bildschirm, den Ihre Rolle freigibt. Rote Zähler zeigen, was Ihre Aufmerksamkeit braucht.',
    zones: [
      { id: 1, label: 'Navigationsmenü', text: 'Die Rubriken sind gruppiert; es ist immer nur eine Gruppe offen, die Gruppe der aktuellen Seite öffnet sich von selbst.' },
      { id: 2, label: 'Ihr Profil', text: 'Ihre Initialen, Ihr Name und Ihre Rolle. Ein Klick öffnet Ihr Profil.' },
      { id: 3, label: 'Sprache und Design', text: '• **Sprache**: sechs Sprachen, auf diesem Gerät gespeichert.\n• **Design**: hell, dunkel oder wie Ihr Gerät.' },
      { id: 4, label: 'Abmelden', text: 'Offline erfasste Eingaben werden vor dem Abmelden gesendet, wenn das Netz es erlaubt.' },
    ],
    tips: ['In einem kleinen Fenster öffnet die Schaltfläche **☰** oben links das Menü.', 'Ohne Netz können Sie weiterarbeiten: Ihre Eingaben werden gesendet, sobald die Verbindung zurück ist.'],
  },
  nl: {
    title: 'Dashboard en navigatie',
    subtitle: 'Het kader van elke Halovarde-pagina',
    intro: 'Het menu links leidt naar elk scherm waartoe uw rol toegang geeft. Rode tellers tonen wat uw aandacht vraagt.',
    zones: [
      { id: 1, label: 'Navigatiemenu', text: 'De rubrieken zijn gegroepeerd; er is telkens één groep open en de groep van de huidige pagina opent vanzelf.' },
      { id: 2, label: 'Uw profiel', text: 'Uw initialen, naam en rol. Klik om uw profiel te openen.' },
      { id: 3, label: 'Taal en thema', text: '• **Taal**: zes talen, onthouden op dit apparaat.\n• **Thema**: licht, donker of dat van uw apparaat.' },
      { id: 4, label: 'Afmelden', text: 'Offline gemaakte invoer wordt vóór het afmelden verzonden als het netwerk het toelaat.' },
    ],
    tips: ['In een klein venster opent de knop **☰** linksboven het menu.', 'Zonder netwerk kunt u verder werken: uw invoer wordt verzonden zodra de verbinding terug is.'],
  },
  it: {
    title: 'Dashboard e navigazione',
    subtitle: 'La cornice di ogni pagina di Halovarde',
    intro: 'Il menu a sinistra porta a ogni schermata a cui il tuo ruolo dà accesso. I contatori rossi indicano ciò che richiede la tua attenzione.',
    zones: [
      { id: 1, label: 'Menu di navigazione', text: 'Le voci sono raggruppate; un solo gruppo è aperto alla volta e quello della pagina mostrata si apre da solo.' },
      { id: 2, label: 'Il tuo profilo', text: 'Le tue iniziali, il tuo nome e il tuo ruolo. Un clic apre il profilo.' },
      { id: 3, label: 'Lingua e tema', text: '• **Lingua**: sei lingue, memorizzate su questo dispositivo.\n• **Tema**: chiaro, scuro o quello del dispositivo.' },
      { id: 4, label: 'Esci', text: 'Gli inserimenti fatti offline vengono inviati prima dell’uscita quando la rete lo consente.' },
    ],
    tips: ['In una finestra piccola, il menu si apre con il pulsante **☰** in alto a sinistra.', 'Senza rete puoi continuare: i tuoi inserimenti partono al ritorno della connessione.'],
  },
  es: {
    title: 'Panel y navegación',
    subtitle: 'El marco de todas las páginas de Halovarde',
    intro: 'El menú de la izquierda lleva a cada pantalla a la que su rol da acceso. Los contadores rojos indican lo que requiere su atención.',
    zones: [
      { id: 1, label: 'Menú de navegación', text: 'Las secciones están agrupadas; solo hay un grupo abierto a la vez y el de la página mostrada se abre solo.' },
      { id: 2, label: 'Su perfil', text: 'Sus iniciales, su nombre y su rol. Un clic abre su perfil.' },
      { id: 3, label: 'Idioma y tema', text: '• **Idioma**: seis idiomas, recordados en este dispositivo.\n• **Tema**: claro, oscuro o el de su dispositivo.' },
      { id: 4, label: 'Cerrar sesión', text: 'Las entradas hechas sin conexión se envían antes de cerrar sesión cuando la red lo permite.' },
    ],
    tips: ['En una ventana pequeña, el menú se abre con el botón **☰** arriba a la izquierda.', 'Sin red puede seguir trabajando: sus entradas se envían en cuanto vuelve la conexión.'],
  },
};

export const kMachineHelp: Record<string, HelpEntry> = {
  [kShellPaths.home.pattern]: dashboard,
};
