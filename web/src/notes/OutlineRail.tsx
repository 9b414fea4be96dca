import type { Editor } from '@tiptap/core';
import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import { ChevronDownIcon } from '../shell/kit/icons';
import { buildHeadingTree, parseMarkdownHeadings, type HeadingNode } from './headings';
import type { RichTextEditorHandle } from './RichTextEditor';

export interface OutlineHeading {
  level: number;
  text: string;
  position: number;
  id: string;
  ordinal: number;
  source: 'editor' | 'markdown';
}

export interface OutlineJump {
  level: number;
  text: string;
  position: number;
  ordinal: number;
  source: 'editor' | 'markdown';
}

export interface OutlineRailProps {
  editorRef: RefObject<RichTextEditorHandle | null>;
  markdownValue: string;
  onHeadingClick(jump: OutlineJump): void;
  onAfterJump?(): void;
}

const EDITOR_HEADINGS_DELAY_MS = 100;

function editorOutline(handle: RichTextEditorHandle): OutlineHeading[] {
  return handle.getHeadings().map((h, ordinal) => ({ ...h, ordinal, source: 'editor' }));
}

function markdownOutline(markdown: string): OutlineHeading[] {
  return parseMarkdownHeadings(markdown).map((h) => ({ ...h, source: 'markdown' }));
}

/** The editor's headings while it is shown (re-read shortly after each change), else the stored text's. */
function useOutlineHeadings(editorRef: RefObject<RichTextEditorHandle | null>, markdown: string): OutlineHeading[] {
  const [fromEditor, setFromEditor] = useState<OutlineHeading[] | null>(() =>
    editorRef.current?.getEditor() ? editorOutline(editorRef.current) : null,
  );
  const editor: Editor | null = editorRef.current?.getEditor() ?? null;
  useEffect(() => {
    const handle = editorRef.current;
    if (!editor || !handle) {
      setFromEditor(null);
      return;
    }
    setFromEditor(editorOutline(handle));
    let timer: ReturnType<typeof setTimeout> | null = null;
    const onUpdate = (): void => {
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => setFromEditor(editorOutline(handle)), EDITOR_HEADINGS_DELAY_MS);
    };
    editor.on('update', onUpdate);
    return () => {
      if (timer !== null) clearTimeout(timer);
      editor.off('update', onUpdate);
    };
  }, [editor, editorRef]);
  return useMemo(() => fromEditor ?? markdownOutline(markdown), [fromEditor, markdown]);
}

interface VisibleItem {
  node: HeadingNode<OutlineHeading>;
  depthParent: VisibleItem | null;
}

function visibleItems(roots: HeadingNode<OutlineHeading>[], collapsed: ReadonlySet<string>): VisibleItem[] {
  const out: VisibleItem[] = [];
  const walk = (nodes: HeadingNode<OutlineHeading>[], parent: VisibleItem | null): void => {
    for (const node of nodes) {
      const item = { node, depthParent: parent };
      out.push(item);
      if (!collapsed.has(node.heading.id)) walk(node.children, item);
    }
  };
  walk(roots, null);
  return out;
}

export function OutlineRail({ editorRef, markdownValue, onHeadingClick, onAfterJump }: OutlineRailProps) {
  const headings = useOutlineHeadings(editorRef, markdownValue);
  const roots = useMemo(() => buildHeadingTree(headings), [headings]);
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(new Set());
  const items = useMemo(() => visibleItems(roots, collapsed), [roots, collapsed]);
  const [activeId, setActiveId] = useState<string | null>(null);
  const itemRefs = useRef(new Map<string, HTMLLIElement>());

  const activeIndex = Math.max(
    0,
    items.findIndex((item) => item.node.heading.id === activeId),
  );
  const active = items[activeIndex];

  const focusItem = (item: VisibleItem | undefined): void => {
    if (!item) return;
    setActiveId(item.node.heading.id);
    itemRefs.current.get(item.node.heading.id)?.focus();
  };

  const toggle = (id: string, open: boolean): void => {
    setCollapsed((previous) => {
      const next = new Set(previous);
      if (open) next.delete(id);
      else next.add(id);
      return next;
    });
  };

  const jump = (heading: OutlineHeading): void => {
    onHeadingClick({ level: heading.level, text: heading.text, position: heading.position, ordinal: heading.ordinal, source: heading.source });
    onAfterJump?.();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLUListElement>): void => {
    if (!active) return;
    const { heading, children } = active.node;
    const isCollapsed = collapsed.has(heading.id);
    switch (event.key) {
      case 'ArrowDown':
        focusItem(items[Math.min(activeIndex + 1, items.length - 1)]);
        break;
      case 'ArrowUp':
        focusItem(items[Math.max(activeIndex - 1, 0)]);
        break;
      case 'ArrowRight':
        if (children.length === 0) return;
        if (isCollapsed) toggle(heading.id, true);
        else focusItem(items[activeIndex + 1]);
        break;
      case 'ArrowLeft':
        if (children.length > 0 && !isCollapsed) toggle(heading.id, false);
        else focusItem(active.depthParent ?? undefined);
        break;
      case 'Enter':
      case ' ':
        jump(heading);
        break;
      default:
        return;
    }
    event.preventDefault();
  };

  return (
    <nav aria-label="Outline" className="rts-outline" data-slot="outline-rail">
      {items.length > 0 && (
        <ul role="tree" aria-label="Outline" className="rts-outline-tree" onKeyDown={onKeyDown}>
          {items.map((item, index) => {
            const { heading, children } = item.node;
            const hasChildren = children.length > 0;
            const isCollapsed = collapsed.has(heading.id);
            return (
              <li
                key={heading.id}
                ref={(element) => {
                  if (element) itemRefs.current.set(heading.id, element);
                  else itemRefs.current.delete(heading.id);
                }}
                role="treeitem"
                aria-level={heading.level}
                aria-expanded={hasChildren ? !isCollapsed : undefined}
                aria-selected={index === activeIndex}
                tabIndex={index === activeIndex ? 0 : -1}
                className="rts-outline-item"
                data-level={heading.level}
                onFocus={() => setActiveId(heading.id)}
                onClick={() => jump(heading)}
              >
                {hasChildren && (
                  <button
                    type="button"
                    tabIndex={-1}
                    className="rts-outline-chevron"
                    data-collapsed={isCollapsed || undefined}
                    aria-label={`${isCollapsed ? 'Expand' : 'Collapse'} ${heading.text}`}
                    onClick={(event) => {
                      event.stopPropagation();
                      toggle(heading.id, isCollapsed);
                    }}
                  >
                    <ChevronDownIcon aria-hidden="true" />
                  </button>
                )}
                <span className="rts-outline-text">{heading.text}</span>
              </li>
            );
          })}
        </ul>
      )}
    </nav>
  );
}
