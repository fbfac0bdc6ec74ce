// The version check of the diagnostics page: GET /api/app/version for this platform on the
// stable channel, as a plain request (no token, no standard headers).
import { resolveApiUrl } from '../api/api-base';
import { platformName } from '../api/device';
import { CLIENT_VERSION } from '../config';

export interface VersionAnswer {
  update_available?: boolean;
  update_required?: boolean;
  current_version?: string;
  latest?: { version?: string; binary_url?: string; binary_size_bytes?: number; changelog?: string } | null;
}

export async function checkVersion(): Promise<VersionAnswer> {
  const query = `?platform=${platformName()}&channel=stable&current=${encodeURIComponent(CLIENT_VERSION)}`;
  const response = await fetch(`${await resolveApiUrl('/api/app/version')}${query}`, { cache: 'no-store' });
  if (!response.ok) throw new Error(`Check version failed: ${response.status}`);
  return (await response.json()) as VersionAnswer;
}

/** 12345678 bytes → "11.8" (MB with one decimal). */
export function megabytes(bytes: number | undefined): string | null {
  return typeof bytes === 'number' && Number.isFinite(bytes) ? (bytes / (1024 * 1024)).toFixed(1) : null;
}
