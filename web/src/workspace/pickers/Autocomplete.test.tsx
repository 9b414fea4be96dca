import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { Autocomplete, type AutocompleteOption, type AutocompleteProps } from './Autocomplete';

const OPTIONS: AutocompleteOption[] = [
  { id: 'a', label: 'Errands', hint: 'standard' },
  { id: 'b', label: 'Garden', disabled: true },
  { id: 'c', label: 'Morning', section: 'Routines' },
  { id: 'd', label: 'Evening', section: 'Routines' },
];

function Harness(props: Partial<AutocompleteProps>) {
  const [value, setValue] = useState('');
  return (
    <Autocomplete
      value={value}
      onChange={setValue}
      options={OPTIONS}
      onSelect={() => {}}
      listId="list"
      placeholder="Project…"
      {...props}
    />
  );
}

const input = () => screen.getByRole('combobox', { name: 'Project…' });
const key = (name: string) => fireEvent.keyDown(input(), { key: name });

describe('Autocomplete', () => {
  it('steps the active option within its bounds and chooses it with Enter, disabled ones going aside', () => {
    const onSelect = vi.fn();
    const onSelectDisabled = vi.fn();
    const outer = vi.fn();
    render(
      <div onKeyDown={outer}>
        <Harness onSelect={onSelect} onSelectDisabled={onSelectDisabled} />
      </div>,
    );
    expect(input()).not.toHaveAttribute('aria-activedescendant');
    key('ArrowUp');
    expect(input()).not.toHaveAttribute('aria-activedescendant');
    for (let i = 0; i < 6; i += 1) key('ArrowDown');
    expect(input()).toHaveAttribute('aria-activedescendant', 'list-option-3');
    key('ArrowUp');
    key('ArrowUp');
    expect(input()).toHaveAttribute('aria-activedescendant', 'list-option-1');
    key('Enter');
    expect(onSelectDisabled).toHaveBeenCalledWith('b');
    expect(onSelect).not.toHaveBeenCalled();
    key('ArrowDown');
    key('Enter');
    expect(onSelect).toHaveBeenCalledWith('a', 'Errands');
    expect(outer).not.toHaveBeenCalled();
  });

  it('hands typed text to the free-text handler when nothing is active, and Escape to dismiss', () => {
    const onEnterFreetext = vi.fn();
    const onDismiss = vi.fn();
    render(<Harness onEnterFreetext={onEnterFreetext} onDismiss={onDismiss} />);
    fireEvent.change(input(), { target: { value: 'new one' } });
    key('Enter');
    expect(onEnterFreetext).toHaveBeenCalledWith('new one');
    key('Escape');
    expect(onDismiss).toHaveBeenCalled();
  });

  it('groups options under section headings and chooses on a mouse press without moving focus', () => {
    const onSelect = vi.fn();
    render(<Harness onSelect={onSelect} />);
    const list = screen.getByRole('listbox');
    expect(list.textContent).toBe('ErrandsstandardGardenRoutinesMorningEvening');
    input().focus();
    const press = fireEvent.mouseDown(screen.getByRole('option', { name: 'Evening' }));
    expect(press).toBe(false);
    expect(onSelect).toHaveBeenCalledWith('d', 'Evening');
    expect(input()).toHaveFocus();
  });

  it('lists the create option only without other options, and an empty-state line when there is nothing', () => {
    const create = { label: 'Create new project: "Ski"', onSelect: vi.fn() };
    const { rerender } = render(<Harness createOption={create} />);
    expect(screen.queryByText(create.label)).toBeNull();
    rerender(<Harness options={[]} createOption={create} />);
    key('ArrowDown');
    expect(input()).toHaveAttribute('aria-activedescendant', 'list-option-0');
    key('Enter');
    expect(create.onSelect).toHaveBeenCalled();
    rerender(<Harness options={[]} emptyStateMessage="Nothing here" />);
    expect(screen.getByRole('listbox')).toHaveTextContent('Nothing here');
    expect(input()).toHaveAttribute('aria-expanded', 'true');
    rerender(<Harness options={[]} />);
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(input()).toHaveAttribute('aria-expanded', 'false');
  });
});
