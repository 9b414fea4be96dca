import { act, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useNavigationStore } from '../../shell/navigation/navigation-store';
import { ConfirmDestructiveAction, REMOVE_FAILED_MESSAGE } from './ConfirmDestructiveAction';
import { UnsavedChangesDialog } from './UnsavedChangesDialog';
import { useUnsavedChangesPrompt } from './use-unsaved-changes-prompt';

function Owner({ onConfirm }: { onConfirm: () => Promise<void> }) {
  const [open, setOpen] = useState(true);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Reopen
      </button>
      <ConfirmDestructiveAction open={open} onOpenChange={setOpen} title="Remove Errands?" description="Its tasks go too." onConfirm={onConfirm} />
    </>
  );
}

describe('ConfirmDestructiveAction', () => {
  it('runs the removal once however fast Remove is pressed, and stays open for its owner to close', async () => {
    let finish: () => void = () => {};
    const onConfirm = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    render(<Owner onConfirm={onConfirm} />);
    const remove = screen.getByRole('button', { name: 'Remove' });
    fireEvent.click(remove);
    fireEvent.click(remove);
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(remove).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Keep it' })).toBeDisabled();
    await act(async () => finish());
    expect(screen.getByRole('alertdialog')).toBeInTheDocument();
    expect(remove).toBeEnabled();
  });

  it('shows the failure inside the dialog, and a closed and reopened dialog shows none', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<Owner onConfirm={() => Promise.reject(new Error('locked'))} />);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Remove' })));
    expect(screen.getByRole('alert')).toHaveTextContent(REMOVE_FAILED_MESSAGE);
    expect(error).toHaveBeenCalledWith('[ConfirmDestructiveAction] confirm handler threw:', expect.any(Error));
    fireEvent.click(screen.getByRole('button', { name: 'Keep it' }));
    expect(screen.queryByRole('alertdialog')).not.toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Reopen' }));
    expect(screen.getByRole('alertdialog')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    error.mockRestore();
  });
});

function Editor({ onStay, onLeave }: { onStay: () => void; onLeave: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <textarea aria-label="Notes" defaultValue="half a thought" />
      <button type="button" onClick={() => setOpen(true)}>
        Hold
      </button>
      <UnsavedChangesDialog
        open={open}
        onStay={() => {
          onStay();
          setOpen(false);
        }}
        onDiscardAndLeave={onLeave}
      />
    </>
  );
}

describe('UnsavedChangesDialog', () => {
  it('gives focus and the caret back to the editor on Escape, and leaves only on Discard', async () => {
    const onStay = vi.fn();
    const onLeave = vi.fn();
    render(<Editor onStay={onStay} onLeave={onLeave} />);
    const editor = screen.getByRole('textbox', { name: 'Notes' }) as HTMLTextAreaElement;
    editor.focus();
    editor.setSelectionRange(2, 6);
    // The hold arrives while the caret is still in the editor, as a navigation does.
    act(() => screen.getByRole('button', { name: 'Hold' }).click());
    expect(screen.getByRole('alertdialog', { name: 'Unsaved changes' })).toHaveAccessibleDescription(/^This text isn't saved/);
    expect(screen.getByRole('button', { name: 'Stay here' })).toHaveFocus();
    fireEvent.keyDown(document.activeElement as Element, { key: 'Escape' });
    expect(onStay).toHaveBeenCalledTimes(1);
    expect(onLeave).not.toHaveBeenCalled();
    await act(async () => {});
    expect(editor).toHaveFocus();
    expect([editor.selectionStart, editor.selectionEnd]).toEqual([2, 6]);
  });
});

describe('useUnsavedChangesPrompt', () => {
  afterEach(() => useNavigationStore.setState({ unsavedChangesIntent: null, secondaryUnsavedChangesIntent: null }));

  it('opens each region only for its own held navigation, never for the window close', () => {
    const primary = renderHook(() => useUnsavedChangesPrompt(true));
    const panel = renderHook(() => useUnsavedChangesPrompt(false));
    act(() => useNavigationStore.setState({ secondaryUnsavedChangesIntent: { kind: 'close-panel' } }));
    expect([primary.result.current.open, panel.result.current.open]).toEqual([false, true]);
    act(() => useNavigationStore.setState({ secondaryUnsavedChangesIntent: null, unsavedChangesIntent: { kind: 'close' } }));
    expect([primary.result.current.open, panel.result.current.open]).toEqual([false, false]);
    act(() => useNavigationStore.setState({ unsavedChangesIntent: { kind: 'back' } }));
    expect(primary.result.current.open).toBe(true);
    const resolve = vi.spyOn(useNavigationStore.getState(), 'resolveUnsavedChangesIntent');
    primary.result.current.onStay();
    expect(resolve).toHaveBeenCalledWith('cancel');
  });
});
