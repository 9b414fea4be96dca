import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { announced } from '../../../test/announcements';
import { useToastStore } from '../notices/toast-store';
import { InlineEditCell, InlineEditText, type InlineEditOptions } from './inline-edit';

function Editable(props: Partial<InlineEditOptions<{ id: string }>> & { initial?: string }) {
  const [value, setValue] = useState(props.initial ?? 'Groceries');
  return (
    <InlineEditText
      ariaLabel="Project name"
      {...props}
      value={value}
      onSave={(text) => {
        setValue(text);
        props.onSave?.(text);
      }}
    />
  );
}

const display = () => screen.getByRole('button', { name: /Press Enter to edit\.$/ });
const box = () => screen.getByRole('textbox');

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  act(() => {
    while (useToastStore.getState().current) useToastStore.getState().dismiss();
  });
  vi.useRealTimers();
});

describe('inline editing', () => {
  it('names the display for the screen reader and opens with F2, selecting the text', () => {
    const onEditStart = vi.fn();
    render(<Editable onEditStart={onEditStart} />);
    expect(display()).toHaveAccessibleName('Project name. Press Enter to edit.');
    fireEvent.keyDown(display(), { key: 'F2' });
    expect(box()).toHaveFocus();
    expect(box()).toHaveValue('Groceries');
    expect(box()).toHaveAttribute('data-inline-edit', 'true');
    expect((box() as HTMLInputElement).selectionStart).toBe(0);
    expect((box() as HTMLInputElement).selectionEnd).toBe(9);
    expect(onEditStart).toHaveBeenCalledOnce();
    act(() => vi.advanceTimersByTime(100));
    expect(announced()).toContain('Editing Project name');
  });

  it('opens with the typed character alone, caret after it; Escape restores the old value', () => {
    const onEditEnd = vi.fn();
    render(<Editable onEditEnd={onEditEnd} />);
    fireEvent.keyDown(display(), { key: 'x' });
    expect(box()).toHaveValue('x');
    expect((box() as HTMLInputElement).selectionStart).toBe(1);
    fireEvent.keyDown(box(), { key: 'Escape' });
    expect(display()).toHaveTextContent('Groceries');
    expect(display()).toHaveFocus();
    expect(onEditEnd).toHaveBeenCalledOnce();
    act(() => vi.advanceTimersByTime(100));
    expect(announced()).toContain('Edit cancelled');
  });

  it('does not treat shortcuts as typing', () => {
    render(<Editable />);
    fireEvent.keyDown(display(), { key: 'z', ctrlKey: true });
    expect(screen.queryByRole('textbox')).toBeNull();
  });

  it.each([
    ['  Errands  ', 'Errands', 'Project name updated'],
    ['   ', 'Groceries', 'Name cannot be empty. Edit cancelled.'],
    ['Groceries ', 'Groceries', 'Edit cancelled'],
  ])('committing %j keeps %j and announces %j', async (typed, kept, message) => {
    const onSave = vi.fn();
    render(<Editable onSave={onSave} />);
    fireEvent.click(display());
    fireEvent.change(box(), { target: { value: typed } });
    await act(async () => {
      fireEvent.keyDown(box(), { key: 'Enter' });
    });
    expect(display()).toHaveTextContent(kept);
    expect(display()).toHaveFocus();
    expect(onSave).toHaveBeenCalledTimes(kept === 'Errands' ? 1 : 0);
    act(() => vi.advanceTimersByTime(100));
    expect(announced()).toContain(message);
  });

  it('announces the update only once the save went through, and shows a refused save', async () => {
    let finish: (error?: unknown) => void = () => {};
    function Saving() {
      return (
        <InlineEditText
          ariaLabel="Project name"
          value="Groceries"
          onSave={() => new Promise<void>((resolve, reject) => (finish = (error) => (error ? reject(error) : resolve())))}
        />
      );
    }
    render(<Saving />);
    act(() => vi.advanceTimersByTime(100));
    const commit = (text: string) => {
      fireEvent.click(display());
      fireEvent.change(box(), { target: { value: text } });
      fireEvent.keyDown(box(), { key: 'Enter' });
      act(() => vi.advanceTimersByTime(100));
    };
    commit('Errands');
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(announced()).not.toContain('Project name updated');
    await act(async () => finish());
    expect(announced()).toContain('Project name updated');

    commit('Chores');
    await act(async () => finish('UNIQUE constraint failed: projects.name'));
    expect(useToastStore.getState().current).toMatchObject({
      priority: 'error',
      message: 'UNIQUE constraint failed: projects.name',
    });
    expect(announced().filter((line) => line === 'Project name updated')).toHaveLength(1);
  });

  it.each(['Tab', 'blur'])('commits on %s without pulling focus back', (how) => {
    const onSave = vi.fn();
    render(<Editable onSave={onSave} />);
    fireEvent.click(display());
    fireEvent.change(box(), { target: { value: 'Errands' } });
    if (how === 'Tab') fireEvent.keyDown(box(), { key: 'Tab' });
    else fireEvent.blur(box());
    expect(onSave).toHaveBeenCalledExactlyOnceWith('Errands');
    expect(display()).toHaveTextContent('Errands');
    expect(display()).not.toHaveFocus();
  });

  it('hands a name that is taken to the collision handler instead of saving', async () => {
    const onSave = vi.fn();
    const onCollision = vi.fn();
    render(
      <Editable
        onSave={onSave}
        onCollision={onCollision}
        collisionCheck={async (text) => (text === 'Errands' ? { id: 'p2' } : null)}
      />,
    );
    fireEvent.click(display());
    fireEvent.change(box(), { target: { value: 'Errands' } });
    await act(async () => {
      fireEvent.keyDown(box(), { key: 'Enter' });
    });
    expect(onCollision).toHaveBeenCalledWith({ id: 'p2' }, 'Errands');
    expect(onSave).not.toHaveBeenCalled();
    expect(screen.queryByRole('textbox')).toBeNull();
  });

  it('does not save an edit cancelled while its collision check was pending', async () => {
    const onSave = vi.fn();
    let answer: (match: { id: string } | null) => void = () => {};
    render(
      <Editable
        onSave={onSave}
        onCollision={vi.fn()}
        collisionCheck={() => new Promise((resolve) => (answer = resolve))}
      />,
    );
    fireEvent.click(display());
    fireEvent.change(box(), { target: { value: 'Errands' } });
    fireEvent.keyDown(box(), { key: 'Enter' });
    fireEvent.keyDown(box(), { key: 'Escape' });
    await act(async () => answer(null));
    expect(onSave).not.toHaveBeenCalled();
    expect(display()).toHaveTextContent('Groceries');
    act(() => vi.advanceTimersByTime(100));
    expect(announced()).not.toContain('Project name updated');
  });

  it('answers a read-only field with a toast, spoken once, instead of an editor', () => {
    render(<InlineEditCell cell="domain" value="Work" ariaLabel="Domain name" readOnly onSave={() => {}} />);
    const cell = screen.getByTestId('domain-cell');
    expect(cell).toHaveAccessibleName('Domain name');
    fireEvent.keyDown(cell, { key: 'F2' });
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(useToastStore.getState().current).toMatchObject({ priority: 'info', message: 'Domain name cannot be edited' });
    // The toast is what speaks; the field adds no telling of its own.
    expect(useToastStore.getState().announcement).toBe('Domain name cannot be edited');
    act(() => vi.advanceTimersByTime(100));
    expect(announced()).not.toContain('Domain name cannot be edited');
  });

  it('opens at once with auto edit, in a cell-style box', () => {
    render(<InlineEditCell cell="title" value="Call Sam" autoEdit onSave={() => {}} />);
    expect(box()).toHaveFocus();
    expect(box()).toHaveAttribute('data-variant', 'cell');
    act(() => vi.advanceTimersByTime(100));
    expect(announced()).toContain('Editing field');
  });
});
