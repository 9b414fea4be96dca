import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, preview } from 'vite';

const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => (typeof address === 'object' && address ? resolve(address.port) : reject(new Error('no port'))));
    });
  });
}

/**
 * The policy the desktop program serves, with the hashes of the page's inline scripts. Served
 * outside the program the page runs its in-page SQLite, a WebAssembly module, which the policy
 * must let it compile; the desktop program never loads that module.
 */
export function contentSecurityPolicy(indexHtml: string): string {
  const hashes = [...indexHtml.matchAll(/<script>([\s\S]*?)<\/script>/g)].map(
    (match) => `'sha256-${createHash('sha256').update(match[1] ?? '').digest('base64')}'`,
  );
  return [
    "default-src 'self'",
    `script-src 'self' 'wasm-unsafe-eval' ${hashes.join(' ')}`.trim(),
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' data:",
    "font-src 'self'",
    "connect-src 'self'",
    "base-uri 'self'",
    "form-action 'self'",
    "frame-ancestors 'none'",
  ].join('; ');
}

export default async function globalSetup(): Promise<() => Promise<void>> {
  await build({ root: webRoot, mode: 'e2e', logLevel: 'warn' });
  const outDir = path.join(webRoot, 'e2e-dist');
  const csp = contentSecurityPolicy(readFileSync(path.join(outDir, 'index.html'), 'utf8'));
  const port = await freePort();
  const server = await preview({
    root: webRoot,
    mode: 'e2e',
    logLevel: 'warn',
    preview: { host: '127.0.0.1', port, strictPort: true, headers: { 'Content-Security-Policy': csp } },
  });
  process.env['KESTROW_E2E_URL'] = `http://127.0.0.1:${port}/`;
  return async () => {
    await server.close();
  };
}
