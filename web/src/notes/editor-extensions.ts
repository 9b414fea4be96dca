import type { AnyExtension, NodeViewRenderer } from '@tiptap/core';
import CodeBlockLowlight from '@tiptap/extension-code-block-lowlight';
import { TaskItem, TaskList } from '@tiptap/extension-list';
import StarterKit from '@tiptap/starter-kit';
import { codeLowlight } from './code-highlighting';
import type { EditorRuntime } from './editor-runtime';
import { ImageNode } from './image-node';
import { InlineErrorNode } from './inline-error-node';
import { LinkShortcut } from './link-shortcut';
import { isAllowedLinkUrl } from './link-policy';
import { MarkdownLinkInputRule } from './markdown-link-rule';
import { markdownExtensions, NoteLink } from './markdown-dialect';
import { PasteHandling } from './paste-handling';
import { SlashMenu } from './slash-menu-plugin';
import { SLASH_MENU_ITEMS } from './slash-items';

export interface RichTextFeatures {
  checklists: boolean;
  codeBlocks: boolean;
  smartPaste: boolean;
  slashMenu: boolean;
  images: boolean;
}

export const RICH_TEXT_FEATURE_DEFAULTS: Readonly<RichTextFeatures> = {
  checklists: true,
  codeBlocks: true,
  smartPaste: true,
  slashMenu: true,
  images: false,
};

export function resolveFeatures(features: Partial<RichTextFeatures> | undefined): RichTextFeatures {
  return { ...RICH_TEXT_FEATURE_DEFAULTS, ...features };
}

export interface EditorExtensionOptions {
  features: RichTextFeatures;
  runtime?: EditorRuntime | null;
  imageNodeView?: NodeViewRenderer | null;
  slashListboxId?: string;
}

/** The whole editing vocabulary of a note; the same list reads and writes the stored Markdown. */
export function buildEditorExtensions({
  features,
  runtime = null,
  imageNodeView = null,
  slashListboxId,
}: EditorExtensionOptions): AnyExtension[] {
  const extensions: AnyExtension[] = [
    StarterKit.configure({
      codeBlock: features.codeBlocks ? false : {},
      underline: false,
      link: false,
    }),
    NoteLink.configure({
      openOnClick: true,
      autolink: true,
      linkOnPaste: true,
      isAllowedUri: (url) => isAllowedLinkUrl(url),
    }),
    ...markdownExtensions(),
    MarkdownLinkInputRule,
    LinkShortcut.configure({ runtime }),
    PasteHandling.configure({ runtime, smartPaste: features.smartPaste }),
  ];
  if (features.codeBlocks) extensions.push(CodeBlockLowlight.configure({ lowlight: codeLowlight }));
  if (features.checklists) extensions.push(TaskList, TaskItem.configure({ nested: true }));
  if (features.images) extensions.push(ImageNode.configure({ nodeView: imageNodeView, runtime }), InlineErrorNode);
  if (features.slashMenu) {
    const items = SLASH_MENU_ITEMS.filter((item) => features.checklists || item.id !== 'checklist');
    extensions.push(SlashMenu.configure({ items, ...(slashListboxId ? { listboxId: slashListboxId } : {}) }));
  }
  return extensions;
}
