// The device report: what the web view can tell about the screen, battery and network, sent to
// PATCH /api/me/device-info at once and every 5 minutes while a signed-in user sees the shell.
// Errors are ignored.

export const kDeviceReportIntervalMs = 5 * 60_000;

export interface DeviceInfo {
  language?: string;
  timezone?: string;
  screen?: string;
  battery_level?: number;
  battery_charging?: boolean;
  network_effective?: string;
  network_type?: string;
}

interface BatteryLike {
  level: number;
  charging: boolean;
}

interface NavigatorExtras {
  getBattery?: () => Promise<BatteryLike>;
  connection?: { effectiveType?: string; type?: string };
}

/** "1920x1080@1.5": width "x" height "@" pixel ratio rounded to one decimal. */
export function screenText(width: number, height: number, ratio: number): string {
  return `${width}x${height}@${Math.round(ratio * 10) / 10}`;
}

export async function collectDeviceInfo(): Promise<DeviceInfo> {
  const info: DeviceInfo = {};
  const nav = navigator as Navigator & NavigatorExtras;
  if (nav.language) info.language = nav.language;
  try {
    const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
    if (zone) info.timezone = zone;
  } catch {
    // no time zone known
  }
  if (typeof screen !== 'undefined' && screen.width) {
    info.screen = screenText(screen.width, screen.height, window.devicePixelRatio || 1);
  }
  try {
    const battery = await nav.getBattery?.();
    if (battery) {
      info.battery_level = battery.level;
      info.battery_charging = battery.charging;
    }
  } catch {
    // no battery facility
  }
  if (nav.connection?.effectiveType) info.network_effective = nav.connection.effectiveType;
  if (nav.connection?.type) info.network_type = nav.connection.type;
  return info;
}

/** Sends the report now and every 5 minutes; answers the function that stops it. */
export function startDeviceReport(send: (info: DeviceInfo) => Promise<unknown>): () => void {
  const report = async () => {
    try {
      await send(await collectDeviceInfo());
    } catch {
      // the report is best effort
    }
  };
  void report();
  const timer = setInterval(() => void report(), kDeviceReportIntervalMs);
  return () => clearInterval(timer);
}
