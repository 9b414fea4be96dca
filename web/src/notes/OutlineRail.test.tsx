import { fireEvent, render, screen } from '@testing-library/react';
import { createRef } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { OutlineRail } from './OutlineRail';
import type { RichTextEditorHandle } from './RichTextEditor';

const MARKDOWN = ['# Plan', '## Budget', '### Costs', '## People', '```', '# not a heading', '```', '# Later'].join('\n');

function renderRail() {
  const onHeadingClick = vi.fn();
  render(<OutlineRail editorRef={createRef<RichTextEditorHandle>()} markdownValue={MARKDOWN} onHeadingClick={onHeadingClick} />);
  return onHeadingClick;
}

const active = () => document.activeElement?.querySelector('.rts-outline-text')?.textContent;

describe('OutlineRail', () => {
  it('is an empty navigation region without headings', () => {
    render(<OutlineRail editorRef={createRef<RichTextEditorHandle>()} markdownValue="just text" onHeadingClick={() => {}} />);
    expect(screen.getByRole('navigation', { name: 'Outline' })).toBeEmptyDOMElement();
  });

  it('walks, folds and jumps from the keyboard', () => {
    const onHeadingClick = renderRail();
    const items = screen.getAllByRole('treeitem');
    expect(items.map((item) => item.textContent)).toEqual(['Plan', 'Budget', 'Costs', 'People', 'Later']);
    expect(items.map((item) => item.getAttribute('tabindex'))).toEqual(['0', '-1', '-1', '-1', '-1']);
    items[0]?.focus();
    const tree = screen.getByRole('tree');
    fireEvent.keyDown(tree, { key: 'ArrowDown' });
    expect(active()).toBe('Budget');
    fireEvent.keyDown(tree, { key: 'ArrowLeft' });
    expect(screen.queryByText('Costs')).toBeNull();
    expect(screen.getByRole('button', { name: 'Expand Budget' })).toBeInTheDocument();
    fireEvent.keyDown(tree, { key: 'ArrowRight' });
    expect(screen.getByText('Costs')).toBeInTheDocument();
    fireEvent.keyDown(tree, { key: 'ArrowRight' });
    expect(active()).toBe('Costs');
    fireEvent.keyDown(tree, { key: 'ArrowLeft' });
    expect(active()).toBe('Budget');
    fireEvent.keyDown(tree, { key: 'ArrowUp' });
    fireEvent.keyDown(tree, { key: 'ArrowUp' });
    expect(active()).toBe('Plan');
    fireEvent.keyDown(tree, { key: 'Enter' });
    expect(onHeadingClick).toHaveBeenCalledWith({ level: 1, text: 'Plan', position: 0, ordinal: 0, source: 'markdown' });
    fireEvent.click(screen.getByText('Later'));
    expect(onHeadingClick).toHaveBeenLastCalledWith({ level: 1, text: 'Later', position: MARKDOWN.indexOf('# Later'), ordinal: 4, source: 'markdown' });
  });
});
