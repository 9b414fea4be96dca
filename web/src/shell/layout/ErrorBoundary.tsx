import { Component, type ErrorInfo, type ReactNode } from 'react';
import { Button } from '../kit/Button';
import { pageControl } from '../page';
import type { FrameServices } from '../frame-services';

export type ErrorBoundaryLevel = 'app' | 'region';

export interface ErrorBoundaryProps {
  level: ErrorBoundaryLevel;
  captureError: FrameServices['captureError'];
  fallback?: ReactNode;
  onError?: (error: Error, info: ErrorInfo) => void;
  children?: ReactNode;
}

interface ErrorBoundaryState {
  error: Error | null;
}

export const SAFE_SENTENCE = 'Something unexpected happened. Your data is safe.';

function asError(value: unknown): Error {
  return value instanceof Error ? value : new Error(String(value));
}

export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  override state: ErrorBoundaryState = { error: null };

  static getDerivedStateFromError(error: unknown): ErrorBoundaryState {
    return { error: asError(error) };
  }

  override componentDidCatch(thrown: unknown, info: ErrorInfo): void {
    const error = asError(thrown);
    const tag = `[ErrorBoundary:${this.props.level}]`;
    console.error(tag, error.message);
    this.props.onError?.(error, info);
    const detail: { message: string; stack?: string } = { message: `${tag} ${error.message}` };
    if (error.stack) detail.stack = error.stack;
    try {
      this.props
        .captureError({ type: 'render', featureContext: 'app_shell', detail })
        // Reporting the error must never raise another one inside the boundary.
        .catch(() => {});
    } catch {
      // A failing report must not take the fallback down with it.
    }
  }

  private readonly reset = () => {
    this.setState({ error: null });
  };

  override render(): ReactNode {
    if (!this.state.error) return this.props.children;
    if (this.props.fallback !== undefined) return this.props.fallback;
    if (this.props.level === 'app') {
      return (
        <div role="alert" aria-live="assertive" className="error-boundary-app" data-slot="error-boundary-app">
          <p>{SAFE_SENTENCE}</p>
          <Button variant="outline" onClick={() => pageControl.reload()}>
            Restart app
          </Button>
        </div>
      );
    }
    return (
      <div role="alert" className="error-boundary-region" data-slot="error-boundary-region">
        <p className="body-primary">{SAFE_SENTENCE}</p>
        <Button variant="link" size="sm" onClick={this.reset}>
          Try again
        </Button>
      </div>
    );
  }
}
