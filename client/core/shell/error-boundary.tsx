// Catches an error while a page draws: shows what happened (message and the first six lines of
// the stack) with "Recharger" and "Tableau de bord", and logs it.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { Button } from '../ui/button';

interface BoundaryState {
  error: Error | null;
}

export function stackHead(error: Error, lines = 6): string {
  return (error.stack ?? '').split('\n').slice(0, lines).join('\n');
}

function ErrorView({ error, onReset }: { error: Error; onReset(): void }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  return (
    <div className="hv-page hv-error-view" role="alert">
      <h1>{t('error_boundary.title')}</h1>
      <p>{t('error_boundary.intro')}</p>
      <pre className="hv-error-view__message">{error.message || t('error_boundary.no_message')}</pre>
      {error.stack && <pre className="hv-error-view__stack">{stackHead(error)}</pre>}
      <div className="hv-row">
        <Button variant="primary" onClick={() => location.reload()}>
          {t('error_boundary.reload')}
        </Button>
        <Button
          onClick={() => {
            onReset();
            navigate('/');
          }}
        >
          {t('error_boundary.dashboard')}
        </Button>
      </div>
    </div>
  );
}

export class ErrorBoundary extends Component<{ children: ReactNode }, BoundaryState> {
  state: BoundaryState = { error: null };

  static getDerivedStateFromError(error: unknown): BoundaryState {
    return { error: error instanceof Error ? error : new Error(String(error ?? '')) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('[ErrorBoundary]', error, info.componentStack);
  }

  render() {
    if (this.state.error) return <ErrorView error={this.state.error} onReset={() => this.setState({ error: null })} />;
    return this.props.children;
  }
}
