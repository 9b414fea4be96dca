import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { classifyCheckError, classifyInstallError } from './update-errors';

/** One failure of the native updater: its error text and what the update cycle makes of it. */
interface UpdaterErrorCase {
  name: string;
  stage: 'check' | 'install';
  text: string;
  class: unknown;
}

// The native suite produces each of these texts for real against a loopback feed (tests/updater_test.cpp).
const casesFile = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../tests/fixtures/update_error_cases.json');
const cases = (JSON.parse(readFileSync(casesFile, 'utf8')) as { cases: UpdaterErrorCase[] }).cases;
const versions = { attemptedVersion: '0.3.2', currentVersion: '0.3.1' };

describe("the native updater's error texts", () => {
  it.each(cases.map((c) => [c.name, c] as const))('%s is classified as the update cycle expects', (_, c) => {
    const result = c.stage === 'check' ? classifyCheckError(c.text) : classifyInstallError(c.text, versions);
    expect(result).toEqual(c.class);
  });
});
