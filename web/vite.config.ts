import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

// The product's addresses as the interface receives them: the defaults of cmake/settings.cmake,
// each replaced by an environment variable of the same name when a release build sets one.
interface InterfaceBuildSettings {
  appVersion: string;
  websiteUrl: string;
  privacyUrl: string;
  supportEmail: string;
}

const here = path.dirname(fileURLToPath(import.meta.url));
const settingsFile = path.resolve(here, '../cmake/settings.cmake');
// The version is the native configuration's, so the interface and the host never disagree.
const appConfigFile = path.resolve(here, '../config/app.json');
const VERSION = /^[0-9]+\.[0-9]+\.[0-9]+([-+][0-9A-Za-z.-]+)?$/;
const ADDRESS = /^https?:\/\/[A-Za-z0-9.-]+(:[0-9]+)?(\/[A-Za-z0-9._~/%-]*)?$/;
const EMAIL = /^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+$/;

function setting(text: string, name: string, pattern: RegExp): string {
  const fromEnvironment = process.env[name];
  const fromFile = new RegExp(`set\\(${name} "([^"]*)" CACHE`).exec(text)?.[1];
  const value = fromEnvironment !== undefined && fromEnvironment !== '' ? fromEnvironment : fromFile;
  if (value === undefined || !pattern.test(value)) throw new Error(`${name} is missing or malformed`);
  return value;
}

function readAppVersion(): string {
  const version: unknown = (JSON.parse(readFileSync(appConfigFile, 'utf8')) as { version?: unknown }).version;
  if (typeof version !== 'string' || !VERSION.test(version)) throw new Error('config/app.json has no valid version');
  return version;
}

function readInterfaceBuildSettings(): InterfaceBuildSettings {
  const text = readFileSync(settingsFile, 'utf8');
  return {
    appVersion: readAppVersion(),
    websiteUrl: setting(text, 'KESTROW_WEBSITE_URL', ADDRESS),
    privacyUrl: setting(text, 'KESTROW_PRIVACY_URL', ADDRESS),
    supportEmail: setting(text, 'KESTROW_SUPPORT_EMAIL', EMAIL),
  };
}

export default defineConfig(({ mode }) => ({
  plugins: [react()],
  define: { __KESTROW_BUILD_SETTINGS__: JSON.stringify(readInterfaceBuildSettings()) },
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
    rolldownOptions: {
      output: {
        codeSplitting: {
          // zod with its configuration in a chunk of their own: every module that builds a schema
          // at load then runs after the configuration, so zod never probes for code generation,
          // which the page's policy would report.
          groups: [{ name: 'zod', test: /node_modules[\\/]zod[\\/]|src[\\/]shell[\\/]zod-config\.ts$/ }],
        },
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}', 'test/**/*.test.ts'],
    exclude: ['e2e/**', 'node_modules/**', '**/*.e2e.ts'],
    setupFiles: ['./vitest.setup.ts'],
    globalSetup: ['./test/host-tools.ts'],
    restoreMocks: true,
    // Tests that run real SQL through the command runner take seconds on a busy or small machine;
    // a time limit is no speed goal here, only a guard against a hang.
    testTimeout: 30000,
    hookTimeout: 30000,
  },
}));
