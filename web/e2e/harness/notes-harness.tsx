/**
 * The notes section on a stand-in detail page, for the end-to-end build only. Notes are kept by an
 * owner in page memory and images by a store that keeps their bytes, since the browser-only mode has
 * no file service.
 */
import { useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import type { NoteImageStore } from '../../src/notes/editor-runtime';
import type { NoteOwner, StoredNote } from '../../src/notes/note-owner';
import { RichTextSection } from '../../src/notes/RichTextSection';

const notes = new Map<string, StoredNote>();
const images = new Map<string, string>();
let stamp = 0;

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

function DetailStandIn({ taskId, onClose }: { taskId: string; onClose(): void }) {
  const [owner] = useState(() => memoryOwner(taskId));
  return (
    <div
      data-testid="notes-demo"
      style={{
        position: 'fixed',
        top: 56,
        right: 24,
        width: 560,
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
        <h2 style={{ fontWeight: 600 }}>Task {taskId}</h2>
        <button type="button" className="kit-button" data-variant="outline" data-size="sm" onClick={onClose}>
          Close task
        </button>
      </div>
      <RichTextSection
        label="Description"
        dalAdapter={owner}
        entityType="task"
        entityId={taskId}
        printTitle={`Task ${taskId}`}
        describedByText="Your changes save as you type. If a save doesn't go through, a message above the text tells you what to do."
        conflictMessage="We couldn't save this — the stored version has changed. Copy anything you want to keep, then refresh."
        loadFailedMessage="Couldn't load the description. Nothing here has changed — reopen the task to try again."
        supportedStates={['full', 'peek', 'collapsed']}
        rteFeatures={{ images: true }}
        imageStore={imageStore}
        sessionResetMarkerKey="task-description-first-view"
      />
    </div>
  );
}

let root: Root | null = null;

export interface NotesTestHooks {
  open(taskId: string, markdown?: string): void;
  close(): void;
  stored(taskId: string): string | null;
}

export const notesTestHooks: NotesTestHooks = {
  open(taskId, markdown) {
    if (markdown !== undefined && !notes.has(taskId)) notes.set(taskId, { value: markdown, version: null });
    if (!root) {
      const host = document.createElement('div');
      host.dataset['testid'] = 'notes-demo-root';
      document.body.appendChild(host);
      root = createRoot(host);
    }
    const close = (): void => notesTestHooks.close();
    root.render(<DetailStandIn key={taskId} taskId={taskId} onClose={close} />);
  },
  close() {
    root?.render(null);
  },
  stored: (taskId) => notes.get(taskId)?.value ?? null,
};
