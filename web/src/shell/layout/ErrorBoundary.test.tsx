import { fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { pageControl } from '../page';
import type { CapturedError } from '../frame-services';
import { ErrorBoundary } from './ErrorBoundary';

let broken = true;
function Fragile() {
  if (broken) throw new Error('cannot read name of undefined');
  return <p>drawn again</p>;
}

const captureError = vi.fn<(report: CapturedError) => Promise<void>>(() => Promise.resolve());

beforeEach(() => {
  broken = true;
  captureError.mockClear();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('ErrorBoundary', () => {
  it('region level: shows the sentence and "Try again" draws the children again', () => {
    render(
      <ErrorBoundary level="region" captureError={captureError}>
        <Fragile />
      </ErrorBoundary>,
    );
    expect(screen.getByRole('alert')).toHaveTextContent('Something unexpected happened. Your data is safe.');
    broken = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(screen.getByText('drawn again')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('region level: fails again when the children still fail', () => {
    render(
      <ErrorBoundary level="region" captureError={captureError}>
        <Fragile />
      </ErrorBoundary>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(screen.getByRole('alert')).toBeInTheDocument();
    expect(captureError).toHaveBeenCalledTimes(2);
  });

  it('app level: an assertive alert whose "Restart app" reloads the interface', () => {
    const reload = vi.spyOn(pageControl, 'reload').mockImplementation(() => {});
    render(
      <ErrorBoundary level="app" captureError={captureError}>
        <Fragile />
      </ErrorBoundary>,
    );
    const alert = screen.getByRole('alert');
    expect(alert).toHaveAttribute('aria-live', 'assertive');
    fireEvent.click(screen.getByRole('button', { name: 'Restart app' }));
    expect(reload).toHaveBeenCalledOnce();
  });

  it('logs, calls onError and reports a render error in the app shell context', () => {
    const onError = vi.fn();
    render(
      <ErrorBoundary level="region" captureError={captureError} onError={onError}>
        <Fragile />
      </ErrorBoundary>,
    );
    expect(console.error).toHaveBeenCalledWith('[ErrorBoundary:region]', 'cannot read name of undefined');
    expect(onError).toHaveBeenCalledOnce();
    const report = captureError.mock.calls[0]?.[0];
    expect(report).toMatchObject({
      type: 'render',
      featureContext: 'app_shell',
      detail: { message: '[ErrorBoundary:region] cannot read name of undefined' },
    });
    expect(report?.detail.stack).toContain('cannot read name of undefined');
  });

  it('keeps its fallback when the report fails, and draws a given fallback instead of its own', () => {
    const failing = () => {
      throw new Error('diagnostic log full');
    };
    render(
      <ErrorBoundary level="region" captureError={failing} fallback={<p>custom fallback</p>}>
        <Fragile />
      </ErrorBoundary>,
    );
    expect(screen.getByText('custom fallback')).toBeInTheDocument();
  });
});
