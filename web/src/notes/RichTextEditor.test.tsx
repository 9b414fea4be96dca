import type { Editor } from '@tiptap/core';
import { act, render, screen } from '@testing-library/react';
import { createRef } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { getMarkdown } from './markdown-dialect';
import { RichTextEditor, SLASH_HINT, type RichTextEditorHandle } from './RichTextEditor';
import './testing/layout-stub';


function editorIn(box: HTMLElement): Editor {
  const editor = (box as unknown as { editor?: Editor }).editor;
  if (!editor) throw new Error('no editor');
  return editor;
}

describe('RichTextEditor', { timeout: 30000 }, () => {
  it('is a named, described, multi-line text box', () => {
    render(
      <>
        <p id="about">Saves as you type.</p>
        <RichTextEditor value="" onChange={() => {}} ariaLabel="Description" describedBy="about" />
      </>,
    );
    const box = screen.getByRole('textbox', { name: 'Description' });
    expect(box).toHaveAttribute('aria-multiline', 'true');
    expect(box).toHaveAccessibleDescription(`${SLASH_HINT} Saves as you type.`);
  });

  it('follows a value from outside without a report, but never over a change still waiting', () => {
    const onChange = vi.fn();
    const handle = createRef<RichTextEditorHandle>();
    const view = render(<RichTextEditor ref={handle} value="Stored" onChange={onChange} ariaLabel="Description" />);
    const editor = editorIn(screen.getByRole('textbox'));

    view.rerender(<RichTextEditor ref={handle} value="Changed elsewhere" onChange={onChange} ariaLabel="Description" />);
    expect(getMarkdown(editor)).toBe('Changed elsewhere');
    expect(onChange).not.toHaveBeenCalled();

    act(() => {
      editor.chain().focus('end').insertContent(' and typed').run();
    });
    expect(handle.current?.isPending()).toBe(true);
    view.rerender(<RichTextEditor ref={handle} value="Changed again" onChange={onChange} ariaLabel="Description" />);
    expect(getMarkdown(editor)).toBe('Changed elsewhere and typed');

    act(() => handle.current?.flush());
    expect(onChange).toHaveBeenCalledWith('Changed elsewhere and typed');
    expect(handle.current?.isPending()).toBe(false);
  });

  it('reports the waiting change to the receiver it was typed for when the owner changes or it goes', () => {
    const first = vi.fn();
    const second = vi.fn();
    const view = render(<RichTextEditor value="" onChange={first} ariaLabel="Description" entityId="a" />);
    const editor = editorIn(screen.getByRole('textbox'));
    act(() => {
      editor.chain().focus().insertContent('for a').run();
    });
    view.rerender(<RichTextEditor value="" onChange={second} ariaLabel="Description" entityId="b" />);
    expect(first).toHaveBeenCalledWith('for a');
    expect(second).not.toHaveBeenCalled();

    act(() => {
      editor.chain().focus('end').insertContent(' then b').run();
    });
    view.unmount();
    expect(second).toHaveBeenCalledWith('for a then b');
  });
});
