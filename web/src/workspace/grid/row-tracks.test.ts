import { describe, expect, it } from 'vitest';
import { buildGridTemplate } from '../columns/column-layout';
import { DEFAULT_TASK_COLUMN_CONFIG, TASK_COLUMNS } from '../columns/column-registry';
import { rowTracks } from './row-tracks';

describe('row tracks', () => {
  it.each([
    ['minmax(min-content, 2.25rem)', '2.25rem'],
    ['minmax(min-content,44px)', '44px'],
    ['0px 1.75rem minmax(10rem, 20rem)', '0px 1.75rem minmax(10rem, 20rem)'],
    ['minmax(min-content, 4rem) minmax(10rem, 20rem) minmax(min-content, 8rem)', '4rem minmax(10rem, 20rem) 8rem'],
  ])('%s becomes %s', (template, tracks) => {
    expect(rowTracks(template)).toBe(tracks);
  });

  it('keeps one track per column of the grid template', () => {
    const options = { viewMode: 'flat', isRoutine: false, archived: false, isCompact: false, showReorder: true, showDismiss: true, selectMode: false, isCoarse: false } as const;
    const template = buildGridTemplate(TASK_COLUMNS, DEFAULT_TASK_COLUMN_CONFIG, options);
    expect(rowTracks(template)).not.toContain('min-content');
    expect(rowTracks(template).split(/ (?![^(]*\))/)).toHaveLength(template.split(/ (?![^(]*\))/).length);
  });
});
