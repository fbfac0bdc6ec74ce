// Form fields: a label, the control, an optional hint and error, all linked for screen readers.
import { useId, type InputHTMLAttributes, type ReactNode, type SelectHTMLAttributes, type TextareaHTMLAttributes } from 'react';

interface FieldFrameProps {
  label: ReactNode;
  hint?: ReactNode;
  error?: ReactNode;
  id: string;
  children: ReactNode;
}

function FieldFrame({ label, hint, error, id, children }: FieldFrameProps) {
  return (
    <div className={['hv-field', error ? 'hv-field--error' : ''].filter(Boolean).join(' ')}>
      <label htmlFor={id} className="hv-field__label">
        {label}
      </label>
      {children}
      {hint && (
        <div id={`${id}-hint`} className="hv-field__hint">
          {hint}
        </div>
      )}
      {error && (
        <div id={`${id}-error`} className="hv-field__error" role="alert">
          {error}
        </div>
      )}
    </div>
  );
}

/** The id, class and accessibility attributes every control of a field carries. */
function controlAttributes(id: string, hint: unknown, error: unknown, className: string | undefined) {
  return {
    id,
    className: ['hv-input', className].filter(Boolean).join(' '),
    'aria-invalid': error ? true : undefined,
    'aria-describedby': [hint ? `${id}-hint` : '', error ? `${id}-error` : ''].filter(Boolean).join(' ') || undefined,
  };
}

export interface TextFieldProps extends InputHTMLAttributes<HTMLInputElement> {
  label: ReactNode;
  hint?: ReactNode;
  error?: ReactNode;
}

export function TextField({ label, hint, error, id, className, ...rest }: TextFieldProps) {
  const own = useId();
  const fieldId = id ?? own;
  return (
    <FieldFrame label={label} hint={hint} error={error} id={fieldId}>
      <input {...rest} {...controlAttributes(fieldId, hint, error, className)} />
    </FieldFrame>
  );
}

export interface TextAreaFieldProps extends TextareaHTMLAttributes<HTMLTextAreaElement> {
  label: ReactNode;
  hint?: ReactNode;
  error?: ReactNode;
}

export function TextAreaField({ label, hint, error, id, className, ...rest }: TextAreaFieldProps) {
  const own = useId();
  const fieldId = id ?? own;
  return (
    <FieldFrame label={label} hint={hint} error={error} id={fieldId}>
      <textarea {...rest} {...controlAttributes(fieldId, hint, error, className)} />
    </FieldFrame>
  );
}

export interface SelectOption {
  value: string;
  label: string;
}

export interface SelectFieldProps extends SelectHTMLAttributes<HTMLSelectElement> {
  label: ReactNode;
  options: readonly SelectOption[];
  hint?: ReactNode;
  error?: ReactNode;
}

export function SelectField({ label, options, hint, error, id, className, ...rest }: SelectFieldProps) {
  const own = useId();
  const fieldId = id ?? own;
  return (
    <FieldFrame label={label} hint={hint} error={error} id={fieldId}>
      <select {...rest} {...controlAttributes(fieldId, hint, error, className)}>
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
    </FieldFrame>
  );
}

export interface CheckboxProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'type'> {
  label: ReactNode;
}

export function Checkbox({ label, className, ...rest }: CheckboxProps) {
  return (
    <label className={['hv-checkbox', className].filter(Boolean).join(' ')}>
      <input {...rest} type="checkbox" />
      <span>{label}</span>
    </label>
  );
}
