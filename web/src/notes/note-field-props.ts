import type { DisplayState } from './display-state';
import type { NoteOwner } from './note-owner';
import type { RichTextSectionProps } from './RichTextSection';

/*
 * The two uses of the notes section: its texts and settings, without the owner's module, so a page
 * can show the same section over another owner.
 */
const FIELD_STATES: readonly DisplayState[] = ['full', 'peek', 'collapsed'];
const FIELD_FEATURES = { images: true } as const;
const DESCRIBED_BY =
  "Your changes save as you type. If a save doesn't go through, a message above the text tells you what to do.";
const CONFLICT = "We couldn't save this — the stored version has changed. Copy anything you want to keep, then refresh.";

const common = {
  describedByText: DESCRIBED_BY,
  conflictMessage: CONFLICT,
  supportedStates: FIELD_STATES,
  peekMaxHeight: '15rem',
  peekOverflow: 'auto',
  rteFeatures: FIELD_FEATURES,
} satisfies Partial<RichTextSectionProps>;

/** The task detail page's note. */
export function descriptionSectionProps(task: { id: string; title: string }, owner: NoteOwner): RichTextSectionProps {
  return {
    ...common,
    label: 'Description',
    dalAdapter: owner,
    entityType: 'task',
    entityId: task.id,
    printTitle: task.title,
    loadFailedMessage: "Couldn't load the description. Nothing here has changed — reopen the task to try again.",
    sessionResetMarkerKey: 'task-description-first-view',
  };
}

/** The project detail page's note. */
export function narrativeSectionProps(project: { id: string; name: string }, owner: NoteOwner): RichTextSectionProps {
  return {
    ...common,
    label: 'Notes',
    dalAdapter: owner,
    entityType: 'project',
    entityId: project.id,
    printTitle: project.name,
    loadFailedMessage: "Couldn't load the notes. Nothing here has changed — reopen the project to try again.",
    sessionResetMarkerKey: 'project-narrative-first-view',
  };
}
