import { useCallback, useEffect, useId, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { ChevronDownIcon } from '../shell/kit/icons';
import { InlineAlert } from '../shell/kit/InlineAlert';
import { useNavigationStore } from '../shell/navigation/navigation-store';
import { useRefreshStore } from '../shell/notices/refresh-store';
import { showErrorToast, showInfoToast } from '../shell/notices/toast-store';
import { getViewPreference, setViewPreference } from '../domain/view-preferences';
import {
  asSupportedState,
  DISPLAY_STATE_PREFERENCE_KEY,
  initialDisplayState,
  jumpDisplayState,
  nextDisplayState,
  type DisplayState,
} from './display-state';
import type { RichTextFeatures } from './editor-extensions';
import type { NoteImageStore } from './editor-runtime';
import { createImageReleaser, type ImageReleaser } from './image-release';
import { storedImageHashes } from './image-source';
import { copyToClipboard, downloadMarkdown, noteFileName } from './note-export';
import { ownerKey, type NoteOwner, type NoteOwnerRef } from './note-owner';
import { printSection } from './note-print';
import { createNoteSaver, type NoteSaver, type NoteSaverSnapshot } from './note-saver';
import { hasSeenFirstView, markFirstView } from './note-storage';
import { NoteActionsMenu, type NoteAction } from './NoteActionsMenu';
import { acquireNoteSaver, registerOpenEditor, releaseNoteSaver } from './open-notes';
import { OutlineMenu } from './OutlineMenu';
import type { OutlineJump } from './OutlineRail';
import { countWords, markdownToPlainText, wordCountLabel } from './plain-text';
import { RichTextEditor, type RichTextEditorHandle } from './RichTextEditor';
import { SaveStatusIndicator } from './SaveStatusIndicator';
import './notes.css';

export interface RichTextSectionProps {
  label: string;
  dalAdapter: NoteOwner;
  entityType: string;
  entityId: string;
  printTitle: string;
  describedByText: string;
  conflictMessage: string;
  loadFailedMessage: string;
  supportedStates: readonly DisplayState[];
  peekMaxHeight?: string;
  peekOverflow?: 'auto' | 'hidden' | 'scroll';
  rteFeatures?: Partial<RichTextFeatures>;
  /** The image store pasted images go to (under this section's owner). */
  imageStore?: NoteImageStore;
  sessionResetMarkerKey?: string;
  isPrimaryNavigation?: boolean;
}

const IDLE: NoteSaverSnapshot = { state: 'idle', conflict: false };

/** A section per owner: switching owners mounts a fresh one and lets the old one finish saving. */
export function RichTextSection(props: RichTextSectionProps) {
  return <OwnerSection key={ownerKey(props)} {...props} />;
}

/** The owner as the section was opened for; a section never changes owner (see the key above). */
interface SectionOwner extends NoteOwnerRef {
  dalAdapter: NoteOwner;
}

function useSaver(owner: SectionOwner): NoteSaver | null {
  const [saver, setSaver] = useState<NoteSaver | null>(null);
  useEffect(() => {
    const ref: NoteOwnerRef = { entityType: owner.entityType, entityId: owner.entityId };
    const acquired = acquireNoteSaver(ref, () =>
      createNoteSaver({
        owner: owner.dalAdapter,
        ref,
        onFailed: (reason) => {
          if (reason !== 'CONFLICT') showErrorToast('Save failed.');
        },
      }),
    );
    setSaver(acquired);
    return () => releaseNoteSaver(acquired);
  }, [owner]);
  return saver;
}

function useSaverSnapshot(saver: NoteSaver | null): NoteSaverSnapshot {
  return useSyncExternalStore(
    useCallback((listener: () => void) => (saver ? saver.subscribe(listener) : () => {}), [saver]),
    () => (saver ? saver.snapshot() : IDLE),
  );
}

/** Tells the navigation store while the note holds text that is not stored. */
function useUnsavedChangesReport(active: boolean, primary: boolean): void {
  const reported = useRef(false);
  useEffect(() => {
    if (reported.current === active) return;
    reported.current = active;
    const nav = useNavigationStore.getState();
    if (primary) nav.setUnsavedChangesActive(active);
    else nav.setSecondaryUnsavedChangesActive(active);
  }, [active, primary]);
  useEffect(
    () => () => {
      if (!reported.current) return;
      const nav = useNavigationStore.getState();
      if (primary) nav.setUnsavedChangesActive(false);
      else nav.setSecondaryUnsavedChangesActive(false);
    },
    [primary],
  );
}

/**
 * The image store as this section's editor uses it: images pasted here are remembered, and those the
 * note no longer holds when it closes are released.
 */
function useReleasingImageStore(saver: NoteSaver | null, imageStore: NoteImageStore | undefined): NoteImageStore | undefined {
  const [releaser] = useState<ImageReleaser>(() =>
    createImageReleaser((hash, linkId) => imageStore?.releaseImage(hash, linkId) ?? Promise.resolve()),
  );
  useEffect(() => {
    if (!saver) return;
    return () => {
      // After the editor's last report has reached the saver, which happens in the same unmount.
      setTimeout(() => {
        void saver.flush().then(() => {
          const text = saver.lastSaved();
          const { state, conflict } = saver.snapshot();
          if (text !== null && state !== 'failed' && !conflict) void releaser.release(text);
        });
      }, 0);
    };
  }, [saver, releaser]);
  return useMemo(() => {
    if (!imageStore) return undefined;
    return {
      ...imageStore,
      storeImage: async (entityType, entityId, file) => {
        const stored = await imageStore.storeImage(entityType, entityId, file);
        const [hash] = storedImageHashes(stored.path);
        if (hash) releaser.pasted({ hash, linkId: stored.linkId });
        return stored;
      },
    };
  }, [imageStore, releaser]);
}

function OwnerSection(props: RichTextSectionProps) {
  const {
    label,
    dalAdapter,
    entityType,
    entityId,
    printTitle,
    describedByText,
    conflictMessage,
    loadFailedMessage,
    supportedStates: givenStates,
    peekMaxHeight = '15rem',
    peekOverflow = 'auto',
    rteFeatures,
    imageStore,
    sessionResetMarkerKey,
    isPrimaryNavigation = true,
  } = props;
  // Compared by content, so a caller that passes a fresh list each render does not reset the display.
  const statesKey = givenStates.join(',');
  const supportedStates = useMemo(() => statesKey.split(',').filter(Boolean) as DisplayState[], [statesKey]);
  const ids = useId();
  const headingId = `${ids}-heading`;
  const describedById = `${ids}-described`;
  const sectionRef = useRef<HTMLElement>(null);
  const editorRef = useRef<RichTextEditorHandle>(null);
  const [owner] = useState<SectionOwner>(() => ({ dalAdapter, entityType, entityId }));
  const saver = useSaver(owner);
  const snapshot = useSaverSnapshot(saver);
  const editorImageStore = useReleasingImageStore(saver, imageStore);
  const [value, setValue] = useState('');
  const [loaded, setLoaded] = useState(false);
  const [display, setDisplay] = useState<DisplayState>(() => initialDisplayState(supportedStates));
  const valueRef = useRef(value);
  valueRef.current = value;
  const pendingJump = useRef<number | null>(null);
  const openingRead = useRef(0);

  const storeDisplay = useCallback(
    (state: DisplayState) => {
      setDisplay(state);
      // How the section is shown is a convenience; a failed write only loses it for the next visit.
      setViewPreference(entityType, entityId, DISPLAY_STATE_PREFERENCE_KEY, state).catch(() => {});
    },
    [entityType, entityId],
  );

  /** The opening display: a note with text opens fully on its first view of this run. */
  const applyOpeningState = useCallback(
    async (text: string) => {
      const read = ++openingRead.current;
      const owner = { entityType, entityId };
      if (sessionResetMarkerKey && text.trim() !== '' && supportedStates.includes('full') && !hasSeenFirstView(sessionResetMarkerKey, owner)) {
        markFirstView(sessionResetMarkerKey, owner);
        setDisplay('full');
        return;
      }
      const stored = await getViewPreference(entityType, entityId, DISPLAY_STATE_PREFERENCE_KEY).catch(() => null);
      if (read !== openingRead.current) return;
      const state = asSupportedState(stored, supportedStates);
      if (state) setDisplay(state);
    },
    [entityType, entityId, sessionResetMarkerKey, supportedStates],
  );

  useEffect(() => {
    void applyOpeningState('');
  }, [applyOpeningState]);

  // What the load reads at its end, without making the load run again when they change.
  const afterLoad = useRef({ applyOpeningState, loadFailedMessage });
  afterLoad.current = { applyOpeningState, loadFailedMessage };

  // Load once the saver exists; an earlier save of this owner settles first, so the version is current.
  useEffect(() => {
    if (!saver) return;
    let live = true;
    void (async () => {
      // A failed flush keeps the note marked unsaved, so the close guard still holds it.
      await saver.flush().catch(() => {});
      try {
        const note = await owner.dalAdapter.load();
        if (!live) return;
        const text = note.value ?? '';
        saver.loaded(note.version);
        setValue(text);
        void afterLoad.current.applyOpeningState(text);
      } catch {
        if (live) showErrorToast(afterLoad.current.loadFailedMessage);
      } finally {
        if (live) setLoaded(true);
      }
    })();
    return () => {
      live = false;
    };
  }, [saver, owner]);

  const onReport = useCallback(
    (text: string) => {
      if (!saver) return;
      if (display === 'peek' && valueRef.current.trim() === '' && text.trim() !== '') storeDisplay('full');
      valueRef.current = text;
      setValue(text);
      saver.dirty(text);
    },
    [saver, display, storeDisplay],
  );

  const flushAll = useCallback(async () => {
    editorRef.current?.flush();
    await saver?.flush();
  }, [saver]);

  useEffect(
    () =>
      registerOpenEditor({
        flush: () => editorRef.current?.flush(),
        isPending: () => editorRef.current?.isPending() ?? false,
      }),
    [],
  );

  useEffect(() => {
    const onHidden = (): void => {
      if (document.visibilityState === 'hidden') void flushAll();
    };
    document.addEventListener('visibilitychange', onHidden);
    return () => document.removeEventListener('visibilitychange', onHidden);
  }, [flushAll]);

  // Reload after changes elsewhere, but never over text that is not yet stored.
  const refreshKey = useRefreshStore((state) => state.key);
  const firstRefreshKey = useRef(refreshKey);
  useEffect(() => {
    if (refreshKey === firstRefreshKey.current || !saver) return;
    const { state, conflict } = saver.snapshot();
    if ((state !== 'idle' && state !== 'saved') || conflict || editorRef.current?.isPending()) return;
    owner.dalAdapter.load().then(
      (note) => {
        saver.loaded(note.version);
        setValue(note.value ?? '');
      },
      () => {},
    );
  }, [refreshKey, saver, owner]);

  const unsaved = snapshot.conflict || snapshot.state === 'retrying' || snapshot.state === 'failed';
  useUnsavedChangesReport(unsaved, isPrimaryNavigation);

  const onHeadingJump = useCallback(
    (jump: OutlineJump) => {
      const handle = editorRef.current;
      if (jump.source === 'editor' && display !== 'collapsed' && handle) {
        handle.scrollToPosition(jump.position);
        return;
      }
      const target = jumpDisplayState(supportedStates);
      if (!target) return;
      pendingJump.current = jump.ordinal;
      storeDisplay(target);
    },
    [display, supportedStates, storeDisplay],
  );

  useEffect(() => {
    if (pendingJump.current === null || display === 'collapsed' || !loaded) return;
    const frame = requestAnimationFrame(() => {
      const ordinal = pendingJump.current;
      pendingJump.current = null;
      const handle = editorRef.current;
      const heading = ordinal === null ? undefined : handle?.getHeadings()[ordinal];
      if (!handle || !heading) return;
      handle.scrollToPosition(heading.position);
      handle.setSelection(heading.position, heading.position + heading.text.length);
    });
    return () => cancelAnimationFrame(frame);
  }, [display, loaded]);

  const actions = useMemo<NoteAction[]>(
    () => [
      {
        label: 'Copy markdown',
        failureToast: "Couldn't copy as markdown. Try again.",
        run: async () => {
          await copyToClipboard(valueRef.current);
          showInfoToast('Copied as markdown');
        },
      },
      {
        label: 'Copy plain',
        failureToast: "Couldn't copy as plain text. Try again.",
        run: async () => {
          await copyToClipboard(markdownToPlainText(valueRef.current));
          showInfoToast('Copied as plain text');
        },
      },
      {
        label: 'Download .md',
        failureToast: "Couldn't download the file. Try again.",
        run: async () => {
          const outcome = await downloadMarkdown(noteFileName(printTitle, label), valueRef.current);
          if (outcome === 'done') showInfoToast('Markdown saved');
        },
      },
      {
        label: 'Print PDF',
        failureToast: "Couldn't print. Try again.",
        run: async () => {
          if (!sectionRef.current) throw new Error('section not shown');
          printSection(sectionRef.current, printTitle);
        },
      },
    ],
    [label, printTitle],
  );

  const words = wordCountLabel(countWords(value));
  const peek = display === 'peek';

  return (
    <section ref={sectionRef} className="rts" data-slot="rich-text-section" data-display={display} aria-labelledby={headingId}>
      {/* Kept out of the accessibility tree: the page's own heading already names it. */}
      <h1 className="visually-hidden" data-print-omit="" aria-hidden="true">
        {printTitle}
      </h1>
      <div className="rts-header">
        <h2 id={headingId} className="rts-heading">
          <button
            type="button"
            className="rts-heading-button"
            aria-expanded={display !== 'collapsed'}
            onClick={() => storeDisplay(nextDisplayState(display, supportedStates))}
          >
            <ChevronDownIcon className="rts-chevron" data-display={display} />
            {label}
          </button>
        </h2>
        <div className="rts-actions" data-slot="rts-actions" data-print-omit="">
          <SaveStatusIndicator state={snapshot.state} />
          <span className="rts-word-count" data-slot="word-count">
            {words}
          </span>
          <OutlineMenu editorRef={editorRef} markdownValue={value} onHeadingClick={onHeadingJump} />
          <NoteActionsMenu actions={actions} beforeAction={flushAll} />
        </div>
      </div>
      <div id={describedById} className="visually-hidden" data-print-omit="">
        {describedByText}
      </div>
      {display !== 'collapsed' && (
        <div
          className={peek ? 'rts-body rts-peek' : 'rts-body'}
          data-slot="rts-body"
          style={peek ? { maxHeight: peekMaxHeight, overflowY: peekOverflow } : undefined}
        >
          {snapshot.conflict && (
            <div data-print-omit="">
              <InlineAlert type="error" testId="note-conflict">
                {conflictMessage}
              </InlineAlert>
            </div>
          )}
          {loaded && (
            <RichTextEditor
              ref={editorRef}
              value={value}
              onChange={onReport}
              ariaLabel={label}
              entityId={entityId}
              features={{ ...rteFeatures }}
              imageStorage={{ entityType, entityId }}
              {...(editorImageStore ? { imageStore: editorImageStore } : {})}
              describedBy={describedById}
            />
          )}
        </div>
      )}
    </section>
  );
}
