// The bare frame of the pages outside the shell: the logo above one centred card.
import type { ReactNode } from 'react';

export function PublicFrame({ children, wide = false }: { children: ReactNode; wide?: boolean }) {
  return (
    <main className={['hv-public', wide ? 'hv-public--wide' : ''].filter(Boolean).join(' ')}>
      <div className="hv-public__logo">
        <img src="/svg/03_icon.svg" alt="" width={40} height={40} />
        <span>Halovarde</span>
      </div>
      <div className="hv-public__card">{children}</div>
    </main>
  );
}

/** Text with every "https://" address turned into a link opening a new window; the rest stays text. */
export function LinkifiedText({ text }: { text: string }) {
  const parts = text.split(/(https:\/\/[^\s<>"']+)/g);
  return (
    <>
      {parts.map((part, index) =>
        index % 2 === 1 ? (
          <a key={index} href={part} target="_blank" rel="noopener noreferrer">
            {part}
          </a>
        ) : (
          part
        ),
      )}
    </>
  );
}
