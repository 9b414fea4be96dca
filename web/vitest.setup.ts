import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';
import { installMediaFake, resetMedia } from './test/media';

installMediaFake();

afterEach(() => {
  cleanup();
  resetMedia();
});
