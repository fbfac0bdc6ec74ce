// The computed route's duration as the header shows it: minutes, hours and minutes, or days and hours.

export interface DurationUnits {
  minutes: string;
  hours: string;
  days: string;
}

export function formatRouteDuration(totalMinutes: number, units: DurationUnits): string {
  if (totalMinutes < 60) return `${Math.round(totalMinutes)} ${units.minutes}`;
  const roundedHours = Math.round(totalMinutes / 60);
  if (roundedHours < 24) {
    const rounded = Math.round(totalMinutes);
    const minutes = rounded % 60;
    return `${Math.floor(rounded / 60)}${units.hours}${minutes ? String(minutes).padStart(2, '0') : ''}`;
  }
  const hours = roundedHours % 24;
  return `${Math.floor(roundedHours / 24)}${units.days}${hours ? ` ${hours}${units.hours}` : ''}`;
}
