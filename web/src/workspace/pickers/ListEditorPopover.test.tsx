import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { ListEditorPopover, type ListEditorPopoverProps } from './ListEditorPopover';
import { commitEntry, editorSuggestions, placeUnderAnchor, type ListEditorEntry, type ListEditorItem } from './list-editor-rules';

const SOURCE = [
  { id: 'home', label: 'home' },
  { id: 'work', label: 'work' },
  { id: 'homework', label: 'homework' },
  { id: 'garden', label: 'garden' },
];

describe('list editor rules', () => {
  it('offers the source minus the chosen items, filtered by the trimmed text', () => {
    const labels = (text: string) => editorSuggestions(SOURCE, [{ id: 'work', label: 'work' }], text).map((s) => s.label);
    expect(labels('')).toEqual(['home', 'homework', 'garden']);
    expect(labels('  WORK ')).toEqual(['homework']);
  });

  // A suggestion shows as its id, free text as "text:<text>".
  it.each([
    ['', {}, null],
    ['   ', { allowFreeText: true }, null],
    ['Home', {}, 'home'],
    ['hom', {}, null],
    ['hom', { allowFreeText: true }, 'text:hom'],
    ['home', { disabled: ['home'] }, null],
    ['home', { disabled: ['home'], allowFreeText: true }, 'text:home'],
  ])('commits %j with %j as %j', (text, options: { allowFreeText?: boolean; disabled?: string[] }, expected) => {
    const entry = commitEntry({
      text,
      suggestions: editorSuggestions(SOURCE, [], text),
      source: SOURCE,
      disabledIds: new Set(options.disabled ?? []),
      allowFreeText: options.allowFreeText ?? false,
    });
    expect(entry === null ? null : typeof entry === 'string' ? `text:${entry}` : entry.id).toBe(expected);
  });

  it('places under the anchor within the window', () => {
    expect(placeUnderAnchor({ bottom: 100, right: 900, width: 120 }, 1280)).toEqual({ top: 104, left: 640, width: 260 });
    expect(placeUnderAnchor({ bottom: 10, right: 200, width: 500 }, 1280)).toEqual({ top: 14, left: 8, width: 320 });
    expect(placeUnderAnchor({ bottom: 10, right: 1300, width: 100 }, 1000)).toEqual({ top: 14, left: 732, width: 260 });
  });
});

function Harness(props: Partial<ListEditorPopoverProps> & { onAdded?: (entry: ListEditorEntry) => void }) {
  const [items, setItems] = useState<ListEditorItem[]>([{ id: 'work', label: 'work' }]);
  return (
    <div>
      <ListEditorPopover
        open
        inline
        items={items}
        autocompleteSource={SOURCE}
        onAdd={(entry) => {
          props.onAdded?.(entry);
          if (typeof entry !== 'string') setItems((list) => [...list, entry]);
        }}
        onRemove={(item) => setItems((list) => list.filter((i) => i.id !== item.id))}
        {...props}
      />
      <button type="button">elsewhere</button>
    </div>
  );
}

const input = () => screen.getByRole('textbox', { name: 'Add tag...' });

describe('ListEditorPopover', () => {
  it('focuses its input, walks the enabled suggestions by keyboard and adds with Enter or Space', () => {
    const onAdded = vi.fn();
    render(<Harness placeholder="Add tag..." disabledIds={['homework']} onAdded={onAdded} />);
    expect(input()).toHaveFocus();
    fireEvent.keyDown(input(), { key: 'ArrowDown' });
    expect(screen.getByRole('option', { name: 'home' })).toHaveFocus();
    fireEvent.keyDown(document.activeElement as Element, { key: 'ArrowDown' });
    expect(screen.getByRole('option', { name: 'garden' })).toHaveFocus();
    fireEvent.keyDown(document.activeElement as Element, { key: ' ' });
    expect(onAdded).toHaveBeenCalledWith({ id: 'garden', label: 'garden' });
    expect(input()).toHaveFocus();
    fireEvent.keyDown(input(), { key: 'ArrowDown' });
    fireEvent.keyDown(document.activeElement as Element, { key: 'ArrowUp' });
    expect(input()).toHaveFocus();
    expect(screen.getByRole('option', { name: 'homework' })).toHaveAttribute('aria-disabled', 'true');
    fireEvent.mouseDown(screen.getByRole('option', { name: 'homework' }));
    expect(onAdded).toHaveBeenCalledTimes(1);
  });

  it('commits typed text on Enter and on leaving, never on Escape, and removes items by their buttons', () => {
    const onAdded = vi.fn();
    const onClose = vi.fn();
    render(<Harness placeholder="Add tag..." allowFreeText onAdded={onAdded} onClose={onClose} itemAriaLabel={(i) => `Remove tag ${i.label}`} />);
    fireEvent.change(input(), { target: { value: 'errands' } });
    fireEvent.keyDown(input(), { key: 'Enter' });
    expect(onAdded).toHaveBeenLastCalledWith('errands');
    expect(input()).toHaveValue('');
    fireEvent.change(input(), { target: { value: 'HOME' } });
    fireEvent.blur(input(), { relatedTarget: screen.getByRole('button', { name: 'elsewhere' }) });
    expect(onAdded).toHaveBeenLastCalledWith({ id: 'home', label: 'home' });
    fireEvent.change(input(), { target: { value: 'draft' } });
    fireEvent.keyDown(input(), { key: 'Escape' });
    fireEvent.blur(input());
    expect(onClose).toHaveBeenCalled();
    expect(onAdded).toHaveBeenCalledTimes(2);
    fireEvent.click(screen.getByRole('button', { name: 'Remove tag work' }));
    expect(screen.queryByRole('button', { name: 'Remove tag work' })).toBeNull();
  });

  it('closes on a press outside unless it is inline', () => {
    const onClose = vi.fn();
    const { rerender } = render(<Harness inline onClose={onClose} />);
    fireEvent.mouseDown(screen.getByRole('button', { name: 'elsewhere' }));
    expect(onClose).not.toHaveBeenCalled();
    rerender(<Harness inline={false} onClose={onClose} />);
    fireEvent.mouseDown(screen.getByRole('textbox'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(screen.getByRole('button', { name: 'elsewhere' }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
