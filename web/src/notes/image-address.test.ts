import { afterEach, describe, expect, it } from 'vitest';
import { installTransport } from '../bridge/invoke';
import { storedImageAddress } from './image-address';

let restore: () => void = () => {};
afterEach(() => restore());

describe('storedImageAddress', () => {
  it('asks for the data folder once, again only after a failure, and encodes the whole path', async () => {
    const answers: (string | Error)[] = [new Error('not yet'), '/home/me/.local/share/kestrow.morvane.beta/'];
    const asked: unknown[] = [];
    restore = installTransport({
      invoke: async (command, args) => {
        asked.push([command, args]);
        const answer = answers.shift() ?? 'unused';
        if (answer instanceof Error) throw answer;
        return answer;
      },
    });
    await expect(storedImageAddress('a.png')).rejects.toThrow('not yet');
    const name = `${'d'.repeat(64)}.png`;
    expect(await storedImageAddress(name)).toBe(
      `asset://localhost/${encodeURIComponent(`/home/me/.local/share/kestrow.morvane.beta/entity-images/${name}`)}`,
    );
    expect(await storedImageAddress('b.png')).toBe(
      `asset://localhost/${encodeURIComponent('/home/me/.local/share/kestrow.morvane.beta/entity-images/b.png')}`,
    );
    expect(asked).toEqual([
      ['plugin:path|resolve_directory', { directory: 14 }],
      ['plugin:path|resolve_directory', { directory: 14 }],
    ]);
  });
});
