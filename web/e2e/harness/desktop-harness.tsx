/**
 * In the desktop end-to-end runs (e2e/desktop.ts) the page's bridge leads to a command runner,
 * the real dispatcher. The harness then starts as the boot sequence will, as far as the
 * diagnostics need: the database and its migrations, the preferences, and `initDiagnostics`,
 * before the layout is first drawn. It also offers the settings sections on a test card.
 */
import { createRoot } from 'react-dom/client';
import { isDesktopShell } from '../../src/bridge/invoke';

export interface DesktopTestHooks {
  /** Records an error in the diagnostic log, as any screen would. */
  captureError(message: string): Promise<void>;
  /** Draws the diagnostics panel and the AI access section, as the settings screen will. */
  showSettingsSections(): void;
}

declare global {
  interface Window {
    __kestrowDesktopTest?: DesktopTestHooks;
  }
}

// Loaded only in the desktop runs.
async function startLikeTheBoot(): Promise<DesktopTestHooks> {
  const [{ AiAccessSection }, { initDatabase }, { runMigrations }, { initDiagnostics }, { DiagnosticsPanel }, errors, store] =
    await Promise.all([
      import('../../src/ai-access/AiAccessSection'),
      import('../../src/data'),
      import('../../src/data/migrations'),
      import('../../src/diagnostics/init'),
      import('../../src/diagnostics/DiagnosticsPanel'),
      import('../../src/diagnostics/error-capture'),
      import('../../src/services/preferences-store'),
    ]);
  await initDatabase();
  // The runner's fresh folder has no database to copy; the real backup platform is not under test.
  await runMigrations({
    createBackup: () => Promise.resolve({ success: true, path: '' }),
    listBackups: () => Promise.resolve([]),
    cleanupOldBackups: () => Promise.resolve({ deleted: [] }),
  });
  await store.preferencesStore.getState().hydrate();
  await initDiagnostics();

  function SettingsSections() {
    return (
      <div
        data-testid="settings-sections"
        style={{
          position: 'fixed',
          top: 24,
          left: 280,
          width: 560,
          maxHeight: 'calc(100vh - 48px)',
          overflow: 'auto',
          padding: 24,
          background: 'var(--card)',
          border: '1px solid var(--border)',
          borderRadius: 12,
          zIndex: 30,
          display: 'flex',
          flexDirection: 'column',
          gap: 24,
        }}
      >
        <section aria-labelledby="e2e-diagnostics-title">
          <h2 id="e2e-diagnostics-title">Diagnostics</h2>
          <p>Errors captured this session, and an export of the full diagnostic log.</p>
          <DiagnosticsPanel />
        </section>
        <section aria-labelledby="e2e-ai-title">
          <h2 id="e2e-ai-title">AI access</h2>
          <AiAccessSection />
        </section>
      </div>
    );
  }

  return {
    captureError: (message) =>
      errors.captureError({ type: 'database', featureContext: 'task_grid', detail: { message } }),
    showSettingsSections() {
      if (document.querySelector('[data-testid="settings-sections-root"]')) return;
      const host = document.createElement('div');
      host.dataset['testid'] = 'settings-sections-root';
      document.body.appendChild(host);
      createRoot(host).render(<SettingsSections />);
    },
  };
}

// A database that will not open is the boot's to find (the recovery flows); the hooks stay away then.
if (isDesktopShell()) {
  try {
    window.__kestrowDesktopTest = await startLikeTheBoot();
  } catch (error) {
    console.warn('desktop test hooks not started:', error);
  }
}
