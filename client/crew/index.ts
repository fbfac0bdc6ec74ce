// What other subsystems may use of the crew sessions: the voyage screen's crew day suggestion
// and crew pause button, and the own hours card of the profile.
export { CrewPauseToggle } from './crew-pause-toggle';
export { DayPointageSuggestion } from './day-pointage-suggestion';
export { OwnWorkTimeCard } from './own-month';
