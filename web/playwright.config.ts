import { defineConfig } from '@playwright/test';

export default defineConfig({
  testDir: 'e2e',
  testMatch: '**/*.e2e.ts',
  globalSetup: './e2e/global-setup.ts',
  fullyParallel: true,
  workers: 2,
  // A test that fails once under a loaded machine runs once more and is reported as flaky; one
  // that fails twice fails the run.
  retries: 1,
  forbidOnly: true,
  reporter: [['list']],
  // A guard against a hang, never a speed goal: a first desktop start runs every migration through
  // the host, which takes long on a busy machine.
  timeout: 90000,
  use: {
    headless: true,
    viewport: { width: 1280, height: 800 },
    launchOptions: {
      // Debian's Chromium; no browser is downloaded.
      executablePath: '/usr/bin/chromium',
      args: [
        '--headless',
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    },
  },
});
