import { describe, expect, it } from 'vitest';
import {
  buildGridTemplate,
  getVisibleColumns,
  moveColumnStep,
  moveColumnTo,
  pickableColumns,
  toggleColumnVisibility,
  type TemplateOptions,
} from './column-layout';
import {
  DEFAULT_TAG_MANAGEMENT_COLUMN_CONFIG,
  DEFAULT_TASK_COLUMN_CONFIG,
  PROJECT_LIST_COLUMN_CONFIG,
  PROJECT_LIST_COLUMNS,
  TAG_MANAGEMENT_COLUMNS,
  TASK_COLUMNS,
  type ColumnConfig,
} from './column-registry';

const column = (id: string) => {
  const found = TASK_COLUMNS.find((c) => c.id === id);
  if (!found) throw new Error(id);
  return found;
};

describe('visible task columns', () => {
  it.each<[string, ColumnConfig, TemplateOptions, string[]]>([
    [
      'a flat standard grid',
      DEFAULT_TASK_COLUMN_CONFIG,
      { viewMode: 'flat' },
      ['chevron', 'checkbox', 'name', 'workflow_status', 'date', 'energy', 'time', 'conditions', 'eye'],
    ],
    [
      'a routine tree',
      DEFAULT_TASK_COLUMN_CONFIG,
      { viewMode: 'tree', isRoutine: true },
      ['chevron', 'checkbox', 'name', 'recurrence', 'date', 'start_time', 'energy', 'time', 'conditions', 'eye'],
    ],
    [
      'a compact routine list hides its start time',
      DEFAULT_TASK_COLUMN_CONFIG,
      { viewMode: 'tree', isRoutine: true, isCompact: true },
      ['chevron', 'checkbox', 'name', 'recurrence', 'date', 'energy', 'time', 'conditions', 'eye'],
    ],
    [
      'the archive',
      DEFAULT_TASK_COLUMN_CONFIG,
      { viewMode: 'flat', archived: true },
      ['chevron', 'checkbox', 'name', 'workflow_status', 'date', 'resolved', 'energy', 'time', 'conditions', 'eye'],
    ],
    [
      'a stored order missing columns: each lands after its registry predecessor',
      { column_order: ['name', 'ghost', 'eye', 'checkbox'], hidden_columns: [] },
      { viewMode: 'flat' },
      ['name', 'date', 'tags', 'energy', 'workflow_status', 'time', 'conditions', 'eye', 'checkbox', 'chevron', 'project', 'ordinal'],
    ],
    [
      'ordinal shown by the user but the tree drops it',
      { ...DEFAULT_TASK_COLUMN_CONFIG, hidden_columns: [] },
      { viewMode: 'tree' },
      ['chevron', 'checkbox', 'name', 'workflow_status', 'date', 'energy', 'time', 'conditions', 'project', 'tags', 'eye'],
    ],
    [
      'no manual reorder drops ordinal',
      { ...DEFAULT_TASK_COLUMN_CONFIG, hidden_columns: ['shown:ordinal'] },
      { viewMode: 'flat', showReorder: false },
      ['chevron', 'checkbox', 'name', 'workflow_status', 'date', 'energy', 'time', 'conditions', 'project', 'tags', 'eye'],
    ],
  ])('%s', (_name, config, options, expected) => {
    expect(getVisibleColumns(TASK_COLUMNS, config, options)).toEqual(expected);
  });

  it('offers only the columns the user may switch on this surface', () => {
    const ids = (options: TemplateOptions) => pickableColumns(TASK_COLUMNS, options).map((c) => c.id);
    expect(ids({ viewMode: 'flat' })).toEqual([
      'ordinal', 'project', 'date', 'start_time', 'resolved', 'tags', 'energy', 'workflow_status', 'time', 'conditions', 'recurrence',
    ]);
    expect(ids({ viewMode: 'tree', isRoutine: true })).not.toContain('ordinal');
    expect(ids({ viewMode: 'tree', isRoutine: true })).not.toContain('workflow_status');
    expect(ids({ viewMode: 'flat', showReorder: false })).not.toContain('ordinal');
    expect(pickableColumns(TAG_MANAGEMENT_COLUMNS, {}).map((c) => c.id)).toEqual(['inherit', 'sidebar', 'daily_plan']);
  });
});

describe('grid template', () => {
  const xs = 'minmax(min-content, 2.25rem)';
  const sm = 'minmax(min-content, 4rem)';
  const date = 'minmax(min-content, 4.5rem)';
  const flex = 'minmax(10rem, 20rem)';
  const xsCoarse = 'minmax(min-content, 44px)';
  it.each<[string, TemplateOptions, string]>([
    ['flat', { viewMode: 'flat' }, ['0px', '1.75rem', xs, xs, flex, date, date, sm, sm, xs, sm].join(' ')],
    ['select mode on the daily list', { viewMode: 'flat', selectMode: true, showDismiss: true }, ['1.75rem', '1.75rem', xs, xs, flex, date, date, sm, sm, xs, sm, xs].join(' ')],
    ['coarse pointer without reorder', { viewMode: 'flat', isCoarse: true, showReorder: false }, ['44px', xsCoarse, xsCoarse, flex, date, date, sm, sm, xsCoarse, sm].join(' ')],
    ['archive', { viewMode: 'flat', archived: true }, ['0px', '1.75rem', xs, xs, flex, date, date, date, sm, sm, xs, sm, xs].join(' ')],
  ])('%s', (_name, options, expected) => {
    expect(buildGridTemplate(TASK_COLUMNS, DEFAULT_TASK_COLUMN_CONFIG, options)).toBe(expected);
  });

  it('leads and trails with the structural columns of the other registries', () => {
    expect(buildGridTemplate(TAG_MANAGEMENT_COLUMNS, DEFAULT_TAG_MANAGEMENT_COLUMN_CONFIG, {})).toBe(
      [xs, xs, flex, sm, sm, sm, xs, xs].join(' '),
    );
    expect(buildGridTemplate(PROJECT_LIST_COLUMNS, PROJECT_LIST_COLUMN_CONFIG, {})).toBe(
      ['minmax(min-content, 8rem)', flex, sm, xs].join(' '),
    );
  });
});

describe('picker toggles and column moves', () => {
  it('hides against the default and shows with a "shown:" entry that a second toggle replaces', () => {
    const routine = { viewMode: 'tree', isRoutine: true } as const;
    expect(toggleColumnVisibility(column('recurrence'), DEFAULT_TASK_COLUMN_CONFIG, routine).hidden_columns).toEqual([
      'ordinal', 'project', 'tags', 'recurrence',
    ]);
    const shown = toggleColumnVisibility(column('resolved'), DEFAULT_TASK_COLUMN_CONFIG, { viewMode: 'flat' });
    expect(shown.hidden_columns).toEqual(['ordinal', 'project', 'tags', 'shown:resolved']);
    expect(getVisibleColumns(TASK_COLUMNS, shown, { viewMode: 'flat' })).toContain('resolved');
    expect(toggleColumnVisibility(column('resolved'), shown, { viewMode: 'flat' }).hidden_columns).toEqual([
      'ordinal', 'project', 'tags', 'resolved',
    ]);
  });

  const config: ColumnConfig = { column_order: ['a', 'b', 'c', 'd'], hidden_columns: ['b'] };
  it.each<[string, ColumnConfig | null, string[] | null]>([
    ['first entry left', moveColumnStep(config, 'a', -1), null],
    ['last entry right', moveColumnStep(config, 'd', 1), null],
    ['unknown id', moveColumnStep(config, 'x', 1), null],
    ['a hidden neighbour counts as a step', moveColumnStep(config, 'c', -1), ['a', 'c', 'b', 'd']],
    ['right', moveColumnStep(config, 'a', 1), ['b', 'a', 'c', 'd']],
    ['drop onto a later column', moveColumnTo(config, 'a', 'c'), ['b', 'c', 'a', 'd']],
    ['drop onto an earlier column', moveColumnTo(config, 'd', 'b'), ['a', 'd', 'b', 'c']],
    ['drop onto an unknown column', moveColumnTo(config, 'a', 'x'), null],
  ])('%s', (_name, moved, expected) => {
    expect(moved?.column_order ?? null).toEqual(expected);
  });
});
