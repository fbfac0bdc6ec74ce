// Help of the public pages, in the six languages. Zones point at page
// elements by the slug of their French label (data-help="menu-de-navigation"...).
import { kShellPaths } from '../shell/shell-paths';
import type { HelpEntry } from './help-registry';

const login: HelpEntry = {
  fr: {
    title: 'Connexion',
    subtitle: 'Accéder à votre espace',
    intro: "Saisissez l'adresse e-mail et le mot de passe de votre compte. Si votre compte le demande, un code à 6 chiffres de votre application d'authentification suit.",
    zones: [
      { id: 1, label: 'Connexion', text: 'Votre adresse est retenue sur cet appareil après la première connexion réussie.' },
      { id: 2, label: 'Mot de passe oublié', text: 'Indiquez votre adresse : un lien pour choisir un nouveau mot de passe vous est envoyé.' },
      { id: 3, label: 'Diagnostic réseau', text: 'Vérifie si le service est joignable depuis cet appareil.' },
    ],
    tips: ['Sans compte, demandez une invitation à l’administrateur de votre organisation.'],
  },
  en: {
    title: 'Sign in',
    subtitle: 'Reach your space',
    intro: 'Enter the e-mail address and password of your account. If your account asks for it, a 6-digit code from your authenticator app follows.',
    zones: [
      { id: 1, label: 'Sign in', text: 'Your address is remembered on this device after the first successful sign-in.' },
      { id: 2, label: 'Forgotten password', text: 'Give your address: a link to choose a new password is sent to you.' },
      { id: 3, label: 'Network diagnostics', text: 'Checks whether the service can be reached from this device.' },
    ],
    tips: ['Without an account, ask your organisation’s administrator for an invitation.'],
  },
  de: {
    title: 'Anmeldung',
    subtitle: 'Zugang zu Ihrem Bereich',
    intro: 'Geben Sie die E-Mail-Adresse und das Passwort Ihres Kontos ein. Falls Ihr Konto es verlangt, folgt ein 6-stelliger Code Ihrer Authentifizierungs-App.',
    zones: [
      { id: 1, label: 'Anmeldung', text: 'Ihre Adresse wird nach der ersten erfolgreichen Anmeldung auf diesem Gerät gespeichert.' },
      { id: 2, label: 'Passwort vergessen', text: 'Geben Sie Ihre Adresse an: Sie erhalten einen Link, um ein neues Passwort zu wählen.' },
      { id: 3, label: 'Netzwerkdiagnose', text: 'Prüft, ob der Dienst von diesem Gerät aus erreichbar ist.' },
    ],
    tips: ['Ohne Konto bitten Sie den Administrator Ihrer Organisation um eine Einladung.'],
  },
  nl: {
    title: 'Aanmelden',
    subtitle: 'Toegang tot uw omgeving',
    intro: 'Voer het e-mailadres en wachtwoord van uw account in. Als uw account erom vraagt, volgt een 6-cijferige code van uw authenticatie-app.',
    zones: [
      { id: 1, label: 'Aanmelden', text: 'Uw adres wordt na de eerste geslaagde aanmelding op dit apparaat onthouden.' },
      { id: 2, label: 'Wachtwoord vergeten', text: 'Geef uw adres op: u ontvangt een link om een nieuw wachtwoord te kiezen.' },
      { id: 3, label: 'Netwerkdiagnose', text: 'Controleert of de dienst vanaf dit apparaat bereikbaar is.' },
    ],
    tips: ['Zonder account vraagt u de beheerder van uw organisatie om een uitnodiging.'],
  },
  it: {
    title: 'Accesso',
    subtitle: 'Entrare nel tuo spazio',
    intro: "Inserisci l'indirizzo e-mail e la password del tuo account. Se l'account lo richiede, segue un codice a 6 cifre della tua app di autenticazione.",
    zones: [
      { id: 1, label: 'Accesso', text: 'Il tuo indirizzo viene ricordato su questo dispositivo dopo il primo accesso riuscito.' },
      { id: 2, label: 'Password dimenticata', text: 'Indica il tuo indirizzo: ricevi un link per scegliere una nuova password.' },
      { id: 3, label: 'Diagnostica di rete', text: 'Verifica se il servizio è raggiungibile da questo dispositivo.' },
    ],
    tips: ['Senza account, chiedi un invito all’amministratore della tua organizzazione.'],
  },
  es: {
    title: 'Inicio de sesión',
    subtitle: 'Acceder a su espacio',
    intro: 'Introduzca el correo electrónico y la contraseña de su cuenta. Si su cuenta lo pide, sigue un código de 6 dígitos de su aplicación de autenticación.',
    zones: [
      { id: 1, label: 'Inicio de sesión', text: 'Su dirección se recuerda en este dispositivo tras el primer inicio de sesión correcto.' },
      { id: 2, label: 'Contraseña olvidada', text: 'Indique su dirección: recibirá un enlace para elegir una nueva contraseña.' },
      { id: 3, label: 'Diagnóstico de red', text: 'Comprueba si el servicio es accesible desde este dispositivo.' },
    ],
    tips: ['Sin cuenta, pida una invitación al administrador de su organización.'],
  },
};

const invitation: HelpEntry = {
  fr: {
    title: 'Activation du compte',
    subtitle: 'Votre invitation',
    intro: "Votre organisation vous a invité. Choisissez un mot de passe d'au moins 12 caractères pour activer votre compte ; vous êtes ensuite connecté.",
    zones: [{ id: 1, label: 'Mot de passe', text: 'Saisissez-le deux fois à l’identique.' }],
    tips: ['Un lien expiré ? Demandez une nouvelle invitation à votre administrateur.'],
  },
  en: {
    title: 'Account activation',
    subtitle: 'Your invitation',
    intro: 'Your organisation invited you. Choose a password of at least 12 characters to activate your account; you are then signed in.',
    zones: [{ id: 1, label: 'Password', text: 'Type it twice, identically.' }],
    tips: ['Expired link? Ask your administrator for a new invitation.'],
  },
  de: {
    title: 'Kontoaktivierung',
    subtitle: 'Ihre Einladung',
    intro: 'Ihre Organisation hat Sie eingeladen. Wählen Sie ein Passwort mit mindestens 12 Zeichen, um Ihr Konto zu aktivieren; danach sind Sie angemeldet.',
    zones: [{ id: 1, label: 'Passwort', text: 'Geben Sie es zweimal identisch ein.' }],
    tips: ['Link abgelaufen? Bitten Sie Ihren Administrator um eine neue Einladung.'],
  },
  nl: {
    title: 'Accountactivering',
    subtitle: 'Uw uitnodiging',
    intro: 'Uw organisatie heeft u uitgenodigd. Kies een wachtwoord van minstens 12 tekens om uw account te activeren; daarna bent u aangemeld.',
    zones: [{ id: 1, label: 'Wachtwoord', text: 'Typ het twee keer hetzelfde.' }],
    tips: ['Link verlopen? Vraag uw beheerder om een nieuwe uitnodiging.'],
  },
  it: {
    title: "Attivazione dell'account",
    subtitle: 'Il tuo invito',
    intro: 'La tua organizzazione ti ha invitato. Scegli una password di almeno 12 caratteri per attivare il tuo account; poi sei connesso.',
    zones: [{ id: 1, label: 'Password', text: 'Digitala due volte, identica.' }],
    tips: ['Link scaduto? Chiedi un nuovo invito al tuo amministratore.'],
  },
  es: {
    title: 'Activación de la cuenta',
    subtitle: 'Su invitación',
    intro: 'Su organización le ha invitado. Elija una contraseña de al menos 12 caracteres para activar su cuenta; después habrá iniciado sesión.',
    zones: [{ id: 1, label: 'Contraseña', text: 'Escríbala dos veces, idéntica.' }],
    tips: ['¿Enlace caducado? Pida una nueva invitación a su administrador.'],
  },
};

const reset: HelpEntry = {
  fr: {
    title: 'Nouveau mot de passe',
    intro: "Choisissez un mot de passe d'au moins 12 caractères. Il remplace l'ancien et vous connecte aussitôt.",
    zones: [{ id: 1, label: 'Mot de passe', text: 'Saisissez-le deux fois à l’identique.' }],
    tips: ['Le lien ne sert qu’une fois : pour recommencer, redemandez-en un depuis la page de connexion.'],
  },
  en: {
    title: 'New password',
    intro: 'Choose a password of at least 12 characters. It replaces the old one and signs you in at once.',
    zones: [{ id: 1, label: 'Password', text: 'Type it twice, identically.' }],
    tips: ['The link works once: to start again, ask for a new one from the sign-in page.'],
  },
  de: {
    title: 'Neues Passwort',
    intro: 'Wählen Sie ein Passwort mit mindestens 12 Zeichen. Es ersetzt das alte und meldet Sie sofort an.',
    zones: [{ id: 1, label: 'Passwort', text: 'Geben Sie es zweimal identisch ein.' }],
    tips: ['Der Link gilt nur einmal: Fordern Sie auf der Anmeldeseite einen neuen an.'],
  },
  nl: {
    title: 'Nieuw wachtwoord',
    intro: 'Kies een wachtwoord van minstens 12 tekens. Het vervangt het oude en meldt u meteen aan.',
    zones: [{ id: 1, label: 'Wachtwoord', text: 'Typ het twee keer hetzelfde.' }],
    tips: ['De link werkt één keer: vraag op de aanmeldpagina een nieuwe aan.'],
  },
  it: {
    title: 'Nuova password',
    intro: 'Scegli una password di almeno 12 caratteri. Sostituisce quella vecchia e ti fa accedere subito.',
    zones: [{ id: 1, label: 'Password', text: 'Digitala due volte, identica.' }],
    tips: ['Il link vale una sola volta: per ricominciare, richiedine uno dalla pagina di accesso.'],
  },
  es: {
    title: 'Nueva contraseña',
    intro: 'Elija una contraseña de al menos 12 caracteres. Sustituye a la anterior e inicia su sesión al momento.',
    zones: [{ id: 1, label: 'Contraseña', text: 'Escríbala dos veces, idéntica.' }],
    tips: ['El enlace sirve una sola vez: para volver a empezar, pida otro desde la página de inicio de sesión.'],
  },
};

const welcome: HelpEntry = {
  fr: { title: 'Bienvenue', intro: 'Votre compte est prêt. Les **premiers pas** proposés dépendent de ce que votre rôle permet.', zones: [{ id: 1, label: 'Premiers pas', text: 'Chaque carte ouvre l’écran correspondant.' }] },
  en: { title: 'Welcome', intro: 'Your account is ready. The **first steps** offered depend on what your role allows.', zones: [{ id: 1, label: 'First steps', text: 'Each card opens the matching screen.' }] },
  de: { title: 'Willkommen', intro: 'Ihr Konto ist bereit. Die angebotenen **ersten Schritte** hängen davon ab, was Ihre Rolle erlaubt.', zones: [{ id: 1, label: 'Erste Schritte', text: 'Jede Karte öffnet den passenden Bildschirm.' }] },
  nl: { title: 'Welkom', intro: 'Uw account is klaar. De voorgestelde **eerste stappen** hangen af van wat uw rol toelaat.', zones: [{ id: 1, label: 'Eerste stappen', text: 'Elke kaart opent het bijbehorende scherm.' }] },
  it: { title: 'Benvenuto', intro: 'Il tuo account è pronto. I **primi passi** proposti dipendono da ciò che il tuo ruolo consente.', zones: [{ id: 1, label: 'Primi passi', text: 'Ogni scheda apre la schermata corrispondente.' }] },
  es: { title: 'Bienvenida', intro: 'Su cuenta está lista. Los **primeros pasos** propuestos dependen de lo que su rol permite.', zones: [{ id: 1, label: 'Primeros pasos', text: 'Cada tarjeta abre la pantalla correspondiente.' }] },
};

const diag: HelpEntry = {
  fr: { title: 'Diagnostic réseau', intro: 'Cette page interroge chaque adresse du service configurée et indique le temps de réponse.', zones: [{ id: 1, label: 'Connectivité', text: '• **✓** : le service répond.\n• **✗** : injoignable ; la raison s’affiche.' }], tips: ['« Reset cache URL + retest » oublie l’adresse retenue et refait le choix.'] },
  en: { title: 'Network diagnostics', intro: 'This page queries every configured service address and shows the response time.', zones: [{ id: 1, label: 'Connectivity', text: '• **✓**: the service answers.\n• **✗**: unreachable; the reason is shown.' }], tips: ['“Reset cache URL + retest” forgets the remembered address and chooses again.'] },
  de: { title: 'Netzwerkdiagnose', intro: 'Diese Seite fragt jede konfigurierte Dienstadresse ab und zeigt die Antwortzeit.', zones: [{ id: 1, label: 'Konnektivität', text: '• **✓**: Der Dienst antwortet.\n• **✗**: nicht erreichbar; der Grund wird angezeigt.' }], tips: ['„Cache-URL zurücksetzen + neu testen“ vergisst die gemerkte Adresse und wählt neu.'] },
  nl: { title: 'Netwerkdiagnose', intro: 'Deze pagina bevraagt elk ingesteld dienstadres en toont de responstijd.', zones: [{ id: 1, label: 'Connectiviteit', text: '• **✓**: de dienst antwoordt.\n• **✗**: onbereikbaar; de reden wordt getoond.' }], tips: ['“Cache-URL resetten + opnieuw testen” vergeet het onthouden adres en kiest opnieuw.'] },
  it: { title: 'Diagnostica di rete', intro: 'Questa pagina interroga ogni indirizzo del servizio configurato e mostra il tempo di risposta.', zones: [{ id: 1, label: 'Connettività', text: '• **✓**: il servizio risponde.\n• **✗**: non raggiungibile; il motivo viene mostrato.' }], tips: ['«Reimposta URL in cache + ritesta» dimentica l’indirizzo memorizzato e sceglie di nuovo.'] },
  es: { title: 'Diagnóstico de red', intro: 'Esta página consulta cada dirección del servicio configurada y muestra el tiempo de respuesta.', zones: [{ id: 1, label: 'Conectividad', text: '• **✓**: el servicio responde.\n• **✗**: inaccesible; se muestra el motivo.' }], tips: ['«Restablecer URL en caché + volver a probar» olvida la dirección recordada y vuelve a elegir.'] },
};

export const kShellHelp: Record<string, HelpEntry> = {
  [kShellPaths.login.pattern]: login,
  [kShellPaths.activate.pattern]: invitation,
  [kShellPaths.invitation.pattern]: invitation,
  [kShellPaths.passwordReset.pattern]: reset,
  [kShellPaths.welcome.pattern]: welcome,
  [kShellPaths.diag.pattern]: diag,
};
