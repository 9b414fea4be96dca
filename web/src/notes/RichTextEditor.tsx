import type { Editor } from '@tiptap/core';
import { EditorContent, ReactNodeViewRenderer, useEditor } from '@tiptap/react';
import { forwardRef, useEffect, useId, useImperativeHandle, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useLayoutMode } from '../shell/layout/layout-mode';
import { announce } from '../shell/notices/announce';
import { createDebouncer, type DebounceTiming } from './debouncer';
import { buildEditorExtensions, resolveFeatures, type RichTextFeatures } from './editor-extensions';
import type { EditorRuntime, ImageStorage, NoteImageStore } from './editor-runtime';
import { ImageNodeView } from './ImageNodeView';
import { getMarkdown } from './markdown-dialect';
import { SlashMenuPopup } from './SlashMenuPopup';
import { SLASH_LISTBOX_ID_PREFIX } from './slash-menu-plugin';

export interface EditorHeading {
  level: number;
  text: string;
  position: number;
  id: string;
}

export interface RichTextEditorHandle {
  /** Hands a pending change report on at once. */
  flush(): void;
  isPending(): boolean;
  getEditor(): Editor | null;
  getHeadings(): EditorHeading[];
  scrollToPosition(position: number): void;
  setSelection(from: number, to: number): void;
}

export interface RichTextEditorProps {
  value: string;
  onChange(markdown: string): void;
  ariaLabel: string;
  entityId?: string;
  features?: Partial<RichTextFeatures>;
  imageStorage?: ImageStorage;
  imageStore?: NoteImageStore;
  debounce?: DebounceTiming;
  describedBy?: string;
}

export const DEFAULT_CHANGE_REPORT: DebounceTiming = { wait: 500, maxWait: 5000 };
export const SLASH_HINT = 'Type slash for blocks.';

/** A report keeps the receiver of the moment of the edit, so a late flush never reaches another owner. */
interface ChangeReport {
  markdown: string;
  deliver(markdown: string): void;
}

export function editorHeadings(editor: Editor): EditorHeading[] {
  const headings: EditorHeading[] = [];
  editor.state.doc.descendants((node, pos) => {
    if (node.type.name !== 'heading') return true;
    const level = typeof node.attrs['level'] === 'number' ? node.attrs['level'] : 1;
    const text = node.textContent;
    headings.push({ level, text, position: pos + 1, id: `heading-${pos + 1}-${text}` });
    return false;
  });
  return headings;
}

let compactEditors = 0;

/** While any editor is shown in the compact layout the page body carries a mark for it. */
function useCompactBodyMark(): void {
  const compact = useLayoutMode() === 'compact';
  useEffect(() => {
    if (!compact) return;
    compactEditors += 1;
    document.body.dataset['rteCompact'] = 'true';
    return () => {
      compactEditors -= 1;
      if (compactEditors === 0) delete document.body.dataset['rteCompact'];
    };
  }, [compact]);
}

export const RichTextEditor = forwardRef<RichTextEditorHandle, RichTextEditorProps>(function RichTextEditor(
  { value, onChange, ariaLabel, entityId, features, imageStorage, imageStore, debounce = DEFAULT_CHANGE_REPORT, describedBy },
  ref,
) {
  const baseId = useId();
  const hintId = `${baseId}-hint`;
  const listboxId = `${SLASH_LISTBOX_ID_PREFIX}${baseId.replace(/[^a-zA-Z0-9_-]/g, '')}`;
  const [liveMessage, setLiveMessage] = useState('');
  useCompactBodyMark();

  const onChangeRef = useRef(onChange);
  const storageRef = useRef(imageStorage);
  const storeRef = useRef(imageStore);
  useLayoutEffect(() => {
    onChangeRef.current = onChange;
    storageRef.current = imageStorage;
    storeRef.current = imageStore;
  });

  // Options the editor is built with are fixed for its life; the owner gives a new key for new ones.
  const [setup] = useState(() => {
    const resolved = resolveFeatures(features);
    const runtime: EditorRuntime = {
      imageStorage: () => storageRef.current ?? null,
      imageStore: () => storeRef.current ?? null,
      announce: (message) => announce(message, 'polite'),
      announcePaste: (message) => {
        announce(message, 'polite');
        setLiveMessage(message);
      },
      promptForLink: () => window.prompt('Link URL'),
    };
    const reports = createDebouncer<ChangeReport>((report) => report.deliver(report.markdown), debounce);
    return { features: resolved, runtime, reports };
  });
  const { reports } = setup;

  const describedByIds = [setup.features.slashMenu ? hintId : null, describedBy ?? null].filter(Boolean).join(' ');

  const editor = useEditor({
    extensions: buildEditorExtensions({
      features: setup.features,
      runtime: setup.runtime,
      imageNodeView: ReactNodeViewRenderer(ImageNodeView),
      slashListboxId: listboxId,
    }),
    content: value,
    immediatelyRender: true,
    shouldRerenderOnTransaction: false,
    editorProps: {
      attributes: {
        role: 'textbox',
        'aria-multiline': 'true',
        'aria-label': ariaLabel,
        ...(describedByIds ? { 'aria-describedby': describedByIds } : {}),
        class: 'rte-content',
        'data-slot': 'rte-content',
      },
    },
    onUpdate: ({ editor: current }) => {
      reports.call({ markdown: getMarkdown(current), deliver: onChangeRef.current });
    },
    onBlur: () => reports.flush(),
  });

  // A change of owner hands the pending report to the owner it was typed for.
  const shownEntity = useRef(entityId);
  useLayoutEffect(() => {
    if (shownEntity.current === entityId) return;
    shownEntity.current = entityId;
    reports.flush();
  }, [entityId, reports]);

  useEffect(() => () => reports.flush(), [reports]);

  // Follow a value changed from outside, unless the user has a change waiting to be reported.
  useEffect(() => {
    if (!editor || editor.isDestroyed || reports.isPending()) return;
    if (getMarkdown(editor) === value) return;
    const hadFocus = editor.isFocused;
    const { from, to } = editor.state.selection;
    editor.commands.setContent(value, { emitUpdate: false });
    if (!hadFocus) return;
    const size = editor.state.doc.content.size;
    editor.commands.setTextSelection({ from: Math.min(from, size), to: Math.min(to, size) });
    if (!editor.isFocused) editor.commands.focus();
  }, [editor, value, reports]);

  useImperativeHandle(
    ref,
    () => ({
      flush: () => reports.flush(),
      isPending: () => reports.isPending(),
      getEditor: () => editor,
      getHeadings: () => (editor ? editorHeadings(editor) : []),
      scrollToPosition: (position) => {
        editor?.chain().focus().setTextSelection(position).scrollIntoView().run();
      },
      setSelection: (from, to) => {
        editor?.chain().setTextSelection({ from, to }).run();
      },
    }),
    [editor, reports],
  );

  const focusFromBox = useMemo(
    () => (event: React.MouseEvent<HTMLDivElement>) => {
      if (!editor || editor.isFocused) return;
      if ((event.target as HTMLElement).closest('input, button, a')) return;
      editor.commands.focus();
    },
    [editor],
  );

  return (
    <div className="rte" data-slot="rte" onClick={focusFromBox}>
      <EditorContent editor={editor} />
      {setup.features.slashMenu && (
        <span id={hintId} className="visually-hidden">
          {SLASH_HINT}
        </span>
      )}
      <div className="visually-hidden" aria-live="polite" data-slot="rte-live-region">
        {liveMessage}
      </div>
      {editor && setup.features.slashMenu && <SlashMenuPopup editor={editor} listboxId={listboxId} />}
    </div>
  );
});
