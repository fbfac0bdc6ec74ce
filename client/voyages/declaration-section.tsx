// The folding "declaration data" part of the voyage form: the NST code given by the cargo field,
// the dangerous goods with their emergency phone, the crew aboard and the convoy composition.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { TextField } from '../core/ui/fields';
import { AdnCodePicker } from './adn-code-picker';
import { adnPicked, adnTyped, type VoyageForm } from './voyage-form';

export interface DeclarationSectionProps {
  form: VoyageForm;
  /** Open from the start (the voyage has an NST code or a UN number). */
  initiallyOpen: boolean;
  /** The dangerous goods are fixed (a completed or cancelled voyage). */
  frozen: boolean;
  set(patch: Partial<VoyageForm>): void;
}

export function DeclarationSection({ form, initiallyOpen, frozen, set }: DeclarationSectionProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(initiallyOpen);
  return (
    <section className="hv-stack-sm hv-declaration" data-declaration>
      <div>
        <button type="button" className="hv-link-button hv-strong" aria-expanded={open} onClick={() => setOpen(!open)}>
          {open ? '▾' : '▸'} {t('voyages.form.declaration.title')}
        </button>{' '}
        <span className="hv-muted">{t('voyages.form.declaration.optional')}</span>
      </div>
      {open && (
        <>
          <p data-nst-line>
            {t('voyages.form.declaration.nst')}{' '}
            {form.cargoNstCode
              ? <><span className="hv-strong">{form.cargoNstCode}</span> {form.cargoType}</>
              : <span className="hv-muted">{t('voyages.form.declaration.nst_none')}</span>}
          </p>
          <AdnCodePicker
            value={form.adnName}
            unNumber={form.cargoAdnUnNumber}
            cones={form.cargoHazardCones}
            disabled={frozen}
            onChange={(text, entry) => set(entry ? adnPicked(entry) : adnTyped(text))}
            onCones={(cones) => set({ cargoHazardCones: cones })}
          />
          {form.cargoAdnUnNumber && (
            <TextField name="emergencyPhone" type="tel" label={t('voyages.form.declaration.phone')} hint={t('voyages.form.declaration.phone_hint')}
              value={form.emergencyPhone} onChange={(e) => set({ emergencyPhone: e.target.value })} />
          )}
          <div className="hv-voyage-form-grid">
            <TextField name="crewCountActual" type="number" min={0} max={254} step={1} label={t('voyages.form.declaration.crew')}
              value={form.crewCountActual} onChange={(e) => set({ crewCountActual: e.target.value })} />
            <TextField name="compositionOverride" label={t('voyages.form.declaration.composition')} hint={t('voyages.form.declaration.composition_hint')}
              value={form.compositionOverride} onChange={(e) => set({ compositionOverride: e.target.value })} />
          </div>
        </>
      )}
    </section>
  );
}
