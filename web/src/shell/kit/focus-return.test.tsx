import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState, type ComponentType, type ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { showEveryElement } from '../../../test/shown';
import { AlertDialog, AlertDialogCancel, AlertDialogContent, AlertDialogDescription, AlertDialogTitle } from './AlertDialog';
import { Dialog, DialogClose, DialogContent, DialogDescription, DialogTitle } from './Dialog';
import * as Popover from './Popover';
import { Sheet, SheetClose, SheetContent, SheetDescription, SheetTitle } from './Sheet';

let hideAgain = () => {};

beforeEach(() => {
  vi.useFakeTimers();
  hideAgain = showEveryElement();
});

afterEach(() => {
  act(() => vi.runOnlyPendingTimers());
  vi.useRealTimers();
  hideAgain();
});

interface Parts {
  Root: ComponentType<{ open: boolean; onOpenChange: (open: boolean) => void; children: ReactNode }>;
  Content: ComponentType<{ children: ReactNode }>;
  Title: ComponentType<{ children: ReactNode }>;
  Description: ComponentType<{ children: ReactNode }>;
  Close: ComponentType<{ children: ReactNode }>;
}

const overlays: [string, Parts][] = [
  ['dialog', { Root: Dialog, Content: DialogContent, Title: DialogTitle, Description: DialogDescription, Close: DialogClose }],
  [
    'alert dialog',
    { Root: AlertDialog, Content: AlertDialogContent, Title: AlertDialogTitle, Description: AlertDialogDescription, Close: AlertDialogCancel },
  ],
  ['sheet', { Root: Sheet, Content: SheetContent, Title: SheetTitle, Description: SheetDescription, Close: SheetClose }],
];

function Page({ overlay: { Root, Content, Title, Description, Close } }: { overlay: Parts }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      {/* Opened from code, as a menu's "Delete" opens its confirmation once a read is back. */}
      <button type="button" onClick={() => setTimeout(() => setOpen(true), 0)}>
        Opener
      </button>
      <button type="button">Elsewhere</button>
      <Root open={open} onOpenChange={setOpen}>
        <Content>
          <Title>Delete this task?</Title>
          <Description>An overlay</Description>
          <Close>Close it</Close>
        </Content>
      </Root>
    </>
  );
}

function openThenClose(): void {
  const opener = screen.getByRole('button', { name: 'Opener' });
  opener.focus();
  fireEvent.click(opener);
  act(() => vi.runOnlyPendingTimers());
  const close = screen.getByRole('button', { name: 'Close it' });
  close.focus();
  fireEvent.click(close);
}

describe.each(overlays)('a closing %s', (_name, overlay) => {
  it('gives focus back to what had it when it opened', () => {
    render(<Page overlay={overlay} />);
    openThenClose();
    act(() => vi.runOnlyPendingTimers());
    expect(screen.queryByRole('button', { name: 'Close it' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Opener' })).toHaveFocus();
  });

  it('leaves focus where it went after the close, before the return came due', () => {
    render(<Page overlay={overlay} />);
    openThenClose();
    expect(screen.queryByRole('button', { name: 'Close it' })).toBeNull();
    screen.getByRole('button', { name: 'Elsewhere' }).focus();
    act(() => vi.runOnlyPendingTimers());
    expect(screen.getByRole('button', { name: 'Elsewhere' })).toHaveFocus();
  });
});

function PopoverPage() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Popover.Root open={open} onOpenChange={setOpen}>
        <Popover.Trigger>Opener</Popover.Trigger>
        <Popover.Portal>
          <Popover.Content aria-label="Actions">
            <button type="button" onClick={() => setOpen(false)}>
              Close it
            </button>
          </Popover.Content>
        </Popover.Portal>
      </Popover.Root>
      <button type="button">Elsewhere</button>
    </>
  );
}

describe('a closing popover', () => {
  it.each([
    ['gives focus back to its trigger', false, 'Opener'],
    ['leaves focus where it went after the close, before the return came due', true, 'Elsewhere'],
  ])('%s', (_name, moveOn, focused) => {
    render(<PopoverPage />);
    fireEvent.click(screen.getByRole('button', { name: 'Opener' }));
    act(() => vi.runOnlyPendingTimers());
    const close = screen.getByRole('button', { name: 'Close it' });
    close.focus();
    fireEvent.click(close);
    expect(screen.queryByRole('button', { name: 'Close it' })).toBeNull();
    if (moveOn) screen.getByRole('button', { name: 'Elsewhere' }).focus();
    act(() => vi.runOnlyPendingTimers());
    expect(screen.getByRole('button', { name: focused })).toHaveFocus();
  });
});
