import type { Editor } from '@tiptap/core';
import { act, configure, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { resetShellStores } from '../../test/stores';
import { useNavigationStore } from '../shell/navigation/navigation-store';
import { useToastStore } from '../shell/notices/toast-store';
import { getMarkdown } from './markdown-dialect';
import { conflictCopyKey, resetFirstViewMarkers } from './note-storage';
import { flushPendingNotes, notesHavePendingSaves } from './open-notes';
import { RichTextSection, type RichTextSectionProps } from './RichTextSection';
import { fakeOwner, type FakeOwner } from './testing/fake-owner';
import './testing/layout-stub';

// A loaded machine renders slowly; these wait for outcomes, not for a time.
configure({ asyncUtilTimeout: 10000 });

const CONFLICT = "We couldn't save this — the stored version has changed. Copy anything you want to keep, then refresh.";


const preferences = new Map<string, string>();
vi.mock('../domain/view-preferences', () => ({
  getViewPreference: async (type: string, id: string, key: string) => preferences.get(`${type}/${id}/${key}`) ?? null,
  setViewPreference: async (type: string, id: string, key: string, value: string) => void preferences.set(`${type}/${id}/${key}`, value),
}));

beforeEach(() => {
  window.localStorage.clear();
  window.sessionStorage.clear();
  resetFirstViewMarkers();
  resetShellStores();
  useToastStore.setState({ current: null, queue: [], announcement: null });
  preferences.clear();
});

function sectionProps(owner: FakeOwner, entityId: string, extra: Partial<RichTextSectionProps> = {}): RichTextSectionProps {
  return {
    label: 'Description',
    dalAdapter: owner,
    entityType: 'task',
    entityId,
    printTitle: `Task ${entityId}`,
    describedByText: 'Your changes save as you type.',
    conflictMessage: CONFLICT,
    loadFailedMessage: "Couldn't load the description.",
    supportedStates: ['full', 'peek', 'collapsed'],
    rteFeatures: { images: true },
    sessionResetMarkerKey: 'task-description-first-view',
    ...extra,
  };
}

async function shownEditor(): Promise<Editor> {
  const box = await screen.findByRole('textbox', { name: 'Description' });
  const editor = (box as unknown as { editor?: Editor }).editor;
  if (!editor) throw new Error('no editor on the text box');
  return editor;
}

function typeAtEnd(editor: Editor, text: string): void {
  act(() => {
    editor.chain().focus('end').insertContent(text).run();
  });
}

describe('RichTextSection', { timeout: 30000 }, () => {
  it('hands typing not yet reported to the owner it was typed for when another owner is shown', async () => {
    const first = fakeOwner({ value: 'First note', version: 'v0' });
    first.stored.version = 'v0';
    const second = fakeOwner({ value: 'Second note', version: 's0' });
    const view = render(<RichTextSection {...sectionProps(first, 't1')} />);
    typeAtEnd(await shownEditor(), ' and more');
    expect(notesHavePendingSaves()).toBe(true);

    view.rerender(<RichTextSection {...sectionProps(second, 't2')} />);
    await waitFor(() => expect(first.saves).toEqual([{ value: 'First note and more', version: 'v0' }]));
    await waitFor(async () => expect(getMarkdown(await shownEditor())).toBe('Second note'));
    expect(second.saves).toEqual([]);
    await waitFor(() => expect(notesHavePendingSaves()).toBe(false));
  });

  it('flushes what was just typed for a close request and reports it stored', async () => {
    const owner = fakeOwner({ value: null, version: null });
    render(<RichTextSection {...sectionProps(owner, 't1', { supportedStates: ['full'] })} />);
    typeAtEnd(await shownEditor(), 'Last words');
    expect(notesHavePendingSaves()).toBe(true);
    await expect(flushPendingNotes()).resolves.toBe(true);
    expect(owner.stored.value).toBe('Last words');
    expect(notesHavePendingSaves()).toBe(false);
  });

  it('shows the conflict banner, keeps a copy and holds navigation when someone else changed the note', async () => {
    const owner = fakeOwner({ value: 'Shared', version: null });
    render(<RichTextSection {...sectionProps(owner, 't1')} />);
    const editor = await shownEditor();
    owner.writeElsewhere('Changed elsewhere');
    typeAtEnd(editor, ' mine');
    act(() => editor.commands.blur());
    expect(await screen.findByRole('alert')).toHaveTextContent(CONFLICT);
    const status = document.querySelector('[data-slot="save-status"]');
    await waitFor(() => expect(status).toHaveTextContent('Save failed'));
    expect(window.localStorage.getItem(conflictCopyKey({ entityType: 'task', entityId: 't1' }))).toBe('Shared mine');
    expect(useNavigationStore.getState().unsavedChangesActive).toBe(true);
    expect(useToastStore.getState().current).toBeNull();
    await expect(flushPendingNotes()).resolves.toBe(false);
  });

  it('opens a note with text fully on its first view of the run, then in its stored state', async () => {
    preferences.set('task/t1/rich_text_section_state', 'collapsed');
    const owner = fakeOwner({ value: '# Plan', version: null });
    const first = render(<RichTextSection {...sectionProps(owner, 't1')} />);
    await shownEditor();
    expect(screen.getByRole('button', { name: 'Description' })).toHaveAttribute('aria-expanded', 'true');
    first.unmount();

    render(<RichTextSection {...sectionProps(owner, 't1')} />);
    await waitFor(() => expect(screen.getByRole('button', { name: 'Description' })).toHaveAttribute('aria-expanded', 'false'));
    expect(screen.queryByRole('textbox')).toBeNull();
  });

  it('cycles its states from the heading button and switches from peek to full on first typing', async () => {
    preferences.set('task/t1/rich_text_section_state', 'peek');
    const owner = fakeOwner({ value: null, version: null });
    const { container } = render(<RichTextSection {...sectionProps(owner, 't1')} />);
    await waitFor(() => expect(container.querySelector('[data-display="peek"]')).not.toBeNull());
    typeAtEnd(await shownEditor(), 'Hello');
    act(() => screen.getByRole('button', { name: 'Description' }).focus());
    await waitFor(() => expect(container.querySelector('[data-display="full"]')).not.toBeNull());
    expect(preferences.get('task/t1/rich_text_section_state')).toBe('full');
    expect(screen.getByText('1 word')).toBeInTheDocument();

    act(() => screen.getByRole('button', { name: 'Description' }).click());
    expect(container.querySelector('[data-display="peek"]')).not.toBeNull();
    act(() => screen.getByRole('button', { name: 'Description' }).click());
    expect(screen.getByRole('button', { name: 'Description' })).toHaveAttribute('aria-expanded', 'false');
    act(() => screen.getByRole('button', { name: 'Description' }).click());
    expect(container.querySelector('[data-display="full"]')).not.toBeNull();
    await waitFor(() => expect(owner.stored.value).toBe('Hello'));
  });

  it('shows the load failure toast and leaves the note empty', async () => {
    const owner = fakeOwner();
    owner.load = async () => {
      throw new Error('no such table');
    };
    render(<RichTextSection {...sectionProps(owner, 't1', { supportedStates: ['full'] })} />);
    await waitFor(() => expect(useToastStore.getState().current?.message).toBe("Couldn't load the description."));
    expect(getMarkdown(await shownEditor())).toBe('');
    expect(owner.saves).toEqual([]);
  });
});
