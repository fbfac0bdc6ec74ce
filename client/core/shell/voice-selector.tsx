// The assistant's voice: the voices offered by GET /api/tts/voices for the interface language,
// the choice kept per language under "halovarde_tts_voice:<language>". Hidden while the service
// offers none.
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { apiFetch } from '../api/api-fetch';
import { readItem, writeItem } from '../storage';

export interface Voice {
  id: string;
  name?: string;
  language?: string;
}

export const kVoiceKeyPrefix = 'halovarde_tts_voice:';

export function chosenVoice(language: string): string | null {
  return readItem(`${kVoiceKeyPrefix}${language}`);
}

function voicesOf(answer: unknown): Voice[] {
  const list = Array.isArray(answer) ? answer : (answer as { voices?: unknown; data?: unknown })?.voices ?? (answer as { data?: unknown })?.data;
  return Array.isArray(list) ? list.filter((v): v is Voice => typeof v?.id === 'string') : [];
}

export function VoiceSelector() {
  const { t, i18n } = useTranslation();
  const language = i18n.language;
  const query = useQuery({ queryKey: ['tts', 'voices'], queryFn: async () => voicesOf(await apiFetch('/api/tts/voices')), staleTime: 60 * 60_000, retry: false });
  const voices = (query.data ?? []).filter((v) => !v.language || v.language.slice(0, 2) === language);
  const [choice, setChoice] = useState(() => chosenVoice(language) ?? '');
  if (voices.length === 0) return null;
  return (
    <label className="hv-nav__select">
      <span className="hv-nav__select-label">{t('shell.voice')}</span>
      <select
        value={choice}
        onChange={(e) => {
          setChoice(e.target.value);
          writeItem(`${kVoiceKeyPrefix}${language}`, e.target.value);
        }}
      >
        <option value="">{t('shell.voice_default')}</option>
        {voices.map((voice) => (
          <option key={voice.id} value={voice.id}>
            {voice.name ?? voice.id}
          </option>
        ))}
      </select>
    </label>
  );
}
