/** The bug-report screens and their start, loaded after `loadServices` so that they share its fresh modules. */
export async function loadDiagnosticsUi() {
  const [init, panel, banner, host, store, baseline, composer] = await Promise.all([
    import('../init'),
    import('../DiagnosticsPanel'),
    import('../CrashBanner'),
    import('../BugComposerHost'),
    import('../bug-reporter-store'),
    import('../report-baseline'),
    import('../composer/ReportComposer'),
  ]);
  return { ...init, ...panel, ...banner, ...host, ...store, ...baseline, ...composer };
}

export type DiagnosticsUi = Awaited<ReturnType<typeof loadDiagnosticsUi>>;
