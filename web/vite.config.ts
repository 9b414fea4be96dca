import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

export default defineConfig(({ mode }) => ({
  plugins: [react()],
  // Root-relative URLs resolve the same on the app scheme and on a local http server.
  base: '/',
  server: { host: '127.0.0.1', port: 1420 },
  preview: { host: '127.0.0.1' },
  build: {
    // The e2e build carries the test harness; it must never land in the shipped folder.
    outDir: mode === 'e2e' ? 'e2e-dist' : 'dist',
    emptyOutDir: true,
    // The policy allows fonts and scripts from 'self' only, so nothing may become a data: URL.
    assetsInlineLimit: 0,
    target: 'es2022',
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    exclude: ['e2e/**', 'node_modules/**', '**/*.e2e.ts'],
    setupFiles: ['./vitest.setup.ts'],
    restoreMocks: true,
    // Tests that run real SQL through the command runner take seconds on a busy or small machine;
    // a time limit is no speed goal here, only a guard against a hang.
    testTimeout: 30000,
    hookTimeout: 30000,
  },
}));
