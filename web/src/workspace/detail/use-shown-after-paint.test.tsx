import { renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useShownAfterPaint } from './use-shown-after-paint';

describe('a section shown after the page is painted', () => {
  it('waits for a painted frame, starts over for a new key and stays back without one', async () => {
    const { result, rerender } = renderHook(({ key }: { key: string | null }) => useShownAfterPaint(key), {
      initialProps: { key: null as string | null },
    });
    await new Promise((resolve) => setTimeout(resolve, 150));
    expect(result.current).toBe(false);

    rerender({ key: 'p1' });
    expect(result.current).toBe(false);
    await waitFor(() => expect(result.current).toBe(true));

    rerender({ key: 'p2' });
    expect(result.current).toBe(false);
    await waitFor(() => expect(result.current).toBe(true));
  });
});
