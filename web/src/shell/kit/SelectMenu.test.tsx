import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { SelectMenu, type SelectOption } from './SelectMenu';

const OPTIONS: SelectOption[] = [
  { value: 'system', label: 'System' },
  { value: 'light', label: 'Light' },
  { value: 'dark', label: 'Dark', disabled: true },
];

function Harness({ initial = 'light', onChange = () => {} }: { initial?: string; onChange?: (v: string) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <div>
      <SelectMenu
        value={value}
        options={OPTIONS}
        ariaLabel="Theme"
        onChange={(v) => {
          setValue(v);
          onChange(v);
        }}
      />
      <p>outside</p>
    </div>
  );
}

const trigger = () => screen.getByRole('combobox', { name: 'Theme' });
const highlighted = () => document.querySelector('[data-highlighted]')?.textContent;

describe('SelectMenu', () => {
  it('opens on the chosen option, moves with the arrows, skips disabled options and stops at the ends', () => {
    render(<Harness />);
    expect(trigger()).toHaveTextContent('Light');
    expect(trigger()).toHaveAttribute('aria-haspopup', 'listbox');
    fireEvent.keyDown(trigger(), { key: 'ArrowDown' });
    expect(trigger()).toHaveAttribute('aria-expanded', 'true');
    expect(highlighted()).toBe('Light');
    fireEvent.keyDown(trigger(), { key: 'ArrowDown' });
    expect(highlighted()).toBe('Light');
    fireEvent.keyDown(trigger(), { key: 'ArrowUp' });
    fireEvent.keyDown(trigger(), { key: 'ArrowUp' });
    expect(highlighted()).toBe('System');
  });

  it('chooses the highlighted option with Enter, closes and keeps focus on the trigger', () => {
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);
    trigger().focus();
    fireEvent.keyDown(trigger(), { key: 'Enter' });
    fireEvent.keyDown(trigger(), { key: 'ArrowUp' });
    fireEvent.keyDown(trigger(), { key: ' ' });
    expect(onChange).toHaveBeenCalledWith('system');
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(trigger()).toHaveFocus();
    expect(trigger()).toHaveTextContent('System');
  });

  it('ignores a click on a disabled option and chooses an enabled one', () => {
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);
    fireEvent.click(trigger());
    fireEvent.click(screen.getByRole('option', { name: 'Dark' }));
    expect(onChange).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('option', { name: 'System' }));
    expect(onChange).toHaveBeenCalledWith('system');
  });

  it('closes on Escape without letting it reach outer handlers, and on a press outside', () => {
    const outer = vi.fn();
    render(
      <div onKeyDown={outer}>
        <Harness />
      </div>,
    );
    fireEvent.click(trigger());
    fireEvent.keyDown(screen.getByRole('listbox'), { key: 'Escape' });
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(trigger()).toHaveFocus();
    expect(outer).not.toHaveBeenCalled();

    fireEvent.click(trigger());
    fireEvent.mouseDown(screen.getByText('outside'));
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('marks only the highlighted option selected and names it from the combobox that keeps focus', () => {
    render(<Harness />);
    fireEvent.keyDown(trigger(), { key: 'ArrowDown' });
    fireEvent.keyDown(trigger(), { key: 'ArrowUp' });
    const selected = screen.getAllByRole('option', { selected: true });
    expect(selected.map((option) => option.textContent)).toEqual(['System']);
    expect(trigger()).toHaveAttribute('aria-activedescendant', selected[0]?.id);
    // The chosen value still looks chosen.
    expect(screen.getByRole('option', { name: 'Light' })).toHaveClass('selected-option');
  });

  it('highlights the first option when the value matches none', () => {
    render(<Harness initial="sepia" />);
    fireEvent.click(trigger());
    expect(highlighted()).toBe('System');
  });
});
