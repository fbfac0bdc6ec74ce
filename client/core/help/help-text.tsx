// Help texts are plain text with two marks: **bold** and lines starting with "•" as bullets.
// They are drawn as React elements, never as HTML.
import type { ReactNode } from 'react';

function inline(text: string): ReactNode[] {
  return text.split(/(\*\*[^*]+\*\*)/g).map((part, i) => (part.startsWith('**') && part.endsWith('**') && part.length > 4 ? <strong key={i}>{part.slice(2, -2)}</strong> : part));
}

export function HelpText({ text }: { text: string }) {
  const blocks: ReactNode[] = [];
  let bullets: string[] = [];
  const flush = () => {
    if (bullets.length) {
      blocks.push(
        <ul key={`ul-${blocks.length}`}>
          {bullets.map((b, i) => (
            <li key={i}>{inline(b)}</li>
          ))}
        </ul>,
      );
    }
    bullets = [];
  };
  for (const line of text.split('\n')) {
    const trimmed = line.trim();
    if (trimmed.startsWith('•')) bullets.push(trimmed.slice(1).trim());
    else {
      flush();
      if (trimmed) blocks.push(<p key={`p-${blocks.length}`}>{inline(trimmed)}</p>);
    }
  }
  flush();
  return <>{blocks}</>;
}
