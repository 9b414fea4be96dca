/**
 * The task description on a stand-in detail page, for the end-to-end build only. Notes are kept by
 * an owner in page memory (the in-page database cannot start under the page's policy, which admits
 * no WebAssembly) and images by a store that keeps their bytes, since the browser-only mode has no
 * file service. The real owners run against the real host in the notes' host tests.
 */
import { useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import type { NoteImageStore } from '../../src/notes/editor-runtime';
import { descriptionSectionProps } from '../../src/notes/note-field-props';
import type { NoteOwner, StoredNote } from '../../src/notes/note-owner';
import { RichTextSection } from '../../src/notes/RichTextSection';

interface DemoTask {
  id: string;
  title: string;
}

const notes = new Map<string, StoredNote>();
const images = new Map<string, string>();
let stamp = 0;

/** Keeps a note as the tasks module does: a save names the version it read. */
function memoryOwner(id: string): NoteOwner {
  return {
    load: async () => notes.get(id) ?? { value: null, version: null },
    save: async (value, version) => {
      const stored = notes.get(id) ?? { value: null, version: null };
      if (stored.version !== version) return { rowsAffected: 0, newVersion: null };
      stamp += 1;
      const next = { value, version: `v${stamp}` };
      notes.set(id, next);
      return { rowsAffected: 1, newVersion: next.version };
    },
  };
}

const EXTENSIONS: Record<string, string> = { 'image/png': 'png', 'image/jpeg': 'jpg', 'image/webp': 'webp', 'image/gif': 'gif' };

const imageStore: NoteImageStore = {
  async storeImage(_type, _id, file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    const hash = Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
    const name = `${hash}.${EXTENSIONS[file.type] ?? 'png'}`;
    images.set(name, `data:${file.type};base64,${btoa(String.fromCharCode(...bytes))}`);
    return { path: `asset://image/${name}`, linkId: `link-${name}` };
  },
  setImageAltText: async () => {},
  imageUrl: async (name) => {
    const url = images.get(name);
    if (!url) throw new Error('missing image');
    return url;
  },
  releaseImage: async () => {},
};

function DetailStandIn({ task, onClose }: { task: DemoTask; onClose(): void }) {
  const [owner] = useState(() => memoryOwner(task.id));
  return (
    <div
      data-testid="notes-demo"
      style={{
        position: 'fixed',
        top: 56,
        right: 16,
        width: 'min(560px, calc(100vw - 32px))',
        maxHeight: 'calc(100vh - 80px)',
        overflowY: 'auto',
        padding: 16,
        background: 'var(--card)',
        border: '1px solid var(--border)',
        borderRadius: 12,
        boxShadow: '0 8px 24px rgb(0 0 0 / 0.12)',
        zIndex: 40,
      }}
    >
      <div style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', marginBottom: 8 }}>
        <h2 style={{ fontWeight: 600 }}>{task.title}</h2>
        <button type="button" className="kit-button" data-variant="outline" data-size="sm" onClick={onClose}>
          Close task
        </button>
      </div>
      <RichTextSection {...descriptionSectionProps(task, owner)} imageStore={imageStore} />
    </div>
  );
}
let root: Root | null = null;

export interface NotesTestHooks {
  /** Opens the task of that key (made on first use, with that description). */
  open(key: string, markdown?: string): Promise<void>;
  close(): void;
  stored(key: string): Promise<string | null>;
}

export const notesTestHooks: NotesTestHooks = {
  async open(key, markdown) {
    const task: DemoTask = { id: key, title: `Task ${key}` };
    if (markdown !== undefined && !notes.has(key)) notes.set(key, { value: markdown, version: null });
    if (!root) {
      const host = document.createElement('div');
      host.dataset['testid'] = 'notes-demo-root';
      document.body.appendChild(host);
      root = createRoot(host);
    }
    root.render(<DetailStandIn key={task.id} task={task} onClose={() => notesTestHooks.close()} />);
  },
  close() {
    root?.render(null);
  },
  stored: async (key) => notes.get(key)?.value ?? null,
};
