import { useAppearance, useThemeAttribute } from './appearance/appearance';
import { TooltipProvider } from './kit/Tooltip';
import { AppLayout } from './layout/AppLayout';
import { ErrorBoundary } from './layout/ErrorBoundary';

function ShellFrame() {
  useAppearance();
  useThemeAttribute();
  return (
    <div className="app-shell" data-slot="app-shell">
      <AppLayout />
    </div>
  );
}

/** The frame every screen lives in: tooltips, the app-level error boundary, appearance and layout. */
export function ShellRoot() {
  return (
    <TooltipProvider>
      <ErrorBoundary level="app">
        <ShellFrame />
      </ErrorBoundary>
    </TooltipProvider>
  );
}
