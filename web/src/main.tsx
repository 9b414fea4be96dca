import './shell/zod-config';
import '@fontsource-variable/lora/wght.css';
import './shell/appearance/fonts.css';
import './shell/appearance/tokens.css';
import './shell/kit/kit.css';
import './shell/layout/layout.css';
import './boot/boot.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { createApp } from './boot/app';
import { BootSequence } from './boot/BootSequence';

async function start(): Promise<void> {
  // The end-to-end build adds its test hooks; the shipped build never contains them.
  if (import.meta.env.MODE === 'e2e') await import('../e2e/harness/harness');
  const app = createApp();
  const root = document.getElementById('root');
  if (!root) throw new Error('missing #root element');
  createRoot(root).render(
    <StrictMode>
      <BootSequence app={app} />
    </StrictMode>,
  );
}

void start();
