import { describe, expect, it } from 'vitest';
import { canCreateProject, type PickerProject } from './project-matches';

const PROJECTS: PickerProject[] = [
  { id: 'inbox', name: 'Inbox', project_type: 'standard', is_inbox: 1 },
  { id: 'errands', name: 'Errands', project_type: 'standard', is_inbox: 0 },
  { id: 'morning', name: 'Morning', project_type: 'routine', is_inbox: 0 },
];

describe('canCreateProject', () => {
  it.each([
    ['a new name', 'Garden', true],
    ['a name that exists, in other case and with blanks', '  errands ', false],
    ['a routine of that name', 'morning', false],
    ['only blanks', '   ', false],
    ['a part of a name', 'Err', true],
  ])('%s', (_, text, expected) => {
    expect(canCreateProject(PROJECTS, text)).toBe(expected);
  });
});
