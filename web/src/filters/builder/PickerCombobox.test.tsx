import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { announced } from '../../../test/announcements';
import type { Tag } from '../../domain/tags';
import { TagPicker } from './pickers';

const TAGS = [
  { id: 't1', name: 'home' },
  { id: 't2', name: 'hobby' },
] as Tag[];

describe('tag picker suggestions', () => {
  it('speaks the count when it changes, in the singular for one', async () => {
    render(<TagPicker candidates={TAGS} onConfirm={() => {}} onDismiss={() => {}} />);
    const input = screen.getByRole('combobox');
    for (const text of ['h', 'ho', 'hom', 'home']) fireEvent.change(input, { target: { value: text } });
    fireEvent.change(input, { target: { value: 'x' } });
    fireEvent.change(input, { target: { value: 'hob' } });
    await waitFor(() => expect(announced('polite')).toEqual(['2 tag suggestions', '1 tag suggestion', '1 tag suggestion']));
  });
});
