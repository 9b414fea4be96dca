import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const artifactDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'build', 'test-artifacts');

/** Where a flow keeps its screenshot, so a person can look at what the page showed. */
export function artifactPath(name: string): string {
  mkdirSync(artifactDir, { recursive: true });
  return path.join(artifactDir, name);
}
