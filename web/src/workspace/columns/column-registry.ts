/** The fixed column lists of the interface's grids, and the defaults of their saved layouts. */

export const COLUMN_WIDTHS = {
  xs: { defaultWidth: 'minmax(min-content, 2.25rem)', coarseWidth: 'minmax(min-content, 44px)' },
  sm: { defaultWidth: 'minmax(min-content, 4rem)' },
  md: { defaultWidth: 'minmax(min-content, 8rem)' },
  flex: { defaultWidth: 'minmax(10rem, 20rem)' },
} as const;

export interface SurfaceContext {
  viewMode: 'flat' | 'tree';
  isRoutine: boolean;
  archived: boolean;
  isCompact: boolean;
}

export interface ColumnDefinition {
  id: string;
  label: string;
  defaultWidth: string;
  coarseWidth?: string;
  sortable: boolean;
  alwaysVisible?: boolean;
  isStructural?: boolean;
  reorderOnly?: boolean;
  hideOnTree?: boolean;
  hideOnRoutines?: boolean;
  surfaceDefault?: (context: SurfaceContext) => boolean;
  dailyOnly?: boolean;
  archiveOnly?: boolean;
  /** Part of the energy features, which the user may switch off as a whole. */
  energyFeature?: boolean;
}

export interface ColumnConfig {
  column_order: string[];
  hidden_columns: string[];
}

type Width = { defaultWidth: string; coarseWidth?: string };
const width = (w: Width): Width => ({ ...w });
const track = (defaultWidth: string): Width => ({ defaultWidth });

export const TASK_COLUMNS: readonly ColumnDefinition[] = [
  { id: 'select', label: '', defaultWidth: '0px', sortable: false, isStructural: true, alwaysVisible: true },
  {
    id: 'drag',
    label: '',
    defaultWidth: '1.75rem',
    coarseWidth: '44px',
    sortable: false,
    isStructural: true,
    alwaysVisible: true,
    reorderOnly: true,
  },
  { id: 'ordinal', label: '#', ...width(COLUMN_WIDTHS.xs), sortable: false, hideOnTree: true, reorderOnly: true },
  { id: 'checkbox', label: '', ...width(COLUMN_WIDTHS.xs), sortable: false, alwaysVisible: true },
  { id: 'chevron', label: '', ...width(COLUMN_WIDTHS.xs), sortable: false, alwaysVisible: true },
  { id: 'project', label: 'Proj', ...width(COLUMN_WIDTHS.sm), sortable: true },
  { id: 'name', label: 'Name', ...width(COLUMN_WIDTHS.flex), sortable: true, alwaysVisible: true },
  { id: 'date', label: 'Date', ...track('minmax(min-content, 4.5rem)'), sortable: true },
  {
    id: 'start_time',
    label: 'Start',
    ...width(COLUMN_WIDTHS.sm),
    sortable: true,
    surfaceDefault: (c) => c.isRoutine && !c.isCompact,
  },
  {
    id: 'resolved',
    label: 'Resolved',
    ...track('minmax(min-content, 4.5rem)'),
    sortable: true,
    surfaceDefault: (c) => c.archived,
  },
  { id: 'tags', label: 'Tags', ...width(COLUMN_WIDTHS.md), sortable: true },
  { id: 'energy', label: 'Energy', ...width(COLUMN_WIDTHS.sm), sortable: true, energyFeature: true },
  {
    id: 'workflow_status',
    label: 'Ready',
    ...track('minmax(min-content, 4.5rem)'),
    sortable: true,
    hideOnRoutines: true,
  },
  { id: 'time', label: 'Duration', ...width(COLUMN_WIDTHS.sm), sortable: true },
  { id: 'conditions', label: 'Cond', ...width(COLUMN_WIDTHS.xs), sortable: true },
  { id: 'recurrence', label: 'Repeat', ...width(COLUMN_WIDTHS.md), sortable: true, surfaceDefault: (c) => c.isRoutine },
  { id: 'eye', label: 'View', ...width(COLUMN_WIDTHS.sm), sortable: false, alwaysVisible: true },
  {
    id: 'dismiss',
    label: '',
    ...width(COLUMN_WIDTHS.xs),
    sortable: false,
    isStructural: true,
    alwaysVisible: true,
    dailyOnly: true,
  },
  {
    id: 'restore',
    label: '',
    ...width(COLUMN_WIDTHS.xs),
    sortable: false,
    isStructural: true,
    alwaysVisible: true,
    archiveOnly: true,
  },
];

export const TAG_MANAGEMENT_COLUMNS: readonly ColumnDefinition[] = [
  { id: 'drag', label: '', ...width(COLUMN_WIDTHS.xs), sortable: false, isStructural: true, alwaysVisible: true },
  { id: 'ordinal', label: '#', ...width(COLUMN_WIDTHS.xs), sortable: false, alwaysVisible: true },
  { id: 'name', label: 'Name', ...width(COLUMN_WIDTHS.flex), sortable: true, alwaysVisible: true },
  { id: 'inherit', label: 'Inherit', ...width(COLUMN_WIDTHS.sm), sortable: true },
  { id: 'sidebar', label: 'Sidebar', ...width(COLUMN_WIDTHS.sm), sortable: true },
  { id: 'daily_plan', label: 'Daily plan', ...width(COLUMN_WIDTHS.sm), sortable: false },
  { id: 'eye', label: '', ...width(COLUMN_WIDTHS.xs), sortable: false, isStructural: true, alwaysVisible: true },
  { id: 'trash', label: '', ...width(COLUMN_WIDTHS.xs), sortable: false, isStructural: true, alwaysVisible: true },
];

export const PROJECT_LIST_COLUMNS: readonly ColumnDefinition[] = [
  { id: 'domain', label: 'Domain', ...width(COLUMN_WIDTHS.md), sortable: true, alwaysVisible: true },
  { id: 'name', label: 'Name', ...width(COLUMN_WIDTHS.flex), sortable: true, alwaysVisible: true },
  { id: 'status', label: 'Status', ...width(COLUMN_WIDTHS.sm), sortable: true, alwaysVisible: true },
  { id: 'eye', label: '', ...width(COLUMN_WIDTHS.xs), sortable: false, isStructural: true, alwaysVisible: true },
];

export const DEFAULT_TASK_COLUMN_CONFIG: ColumnConfig = {
  column_order: [
    'ordinal',
    'chevron',
    'checkbox',
    'name',
    'recurrence',
    'workflow_status',
    'date',
    'start_time',
    'resolved',
    'energy',
    'time',
    'conditions',
    'project',
    'tags',
    'eye',
  ],
  hidden_columns: ['ordinal', 'project', 'tags'],
};

export const DEFAULT_TAG_MANAGEMENT_COLUMN_CONFIG: ColumnConfig = {
  column_order: ['ordinal', 'name', 'inherit', 'sidebar', 'daily_plan'],
  hidden_columns: [],
};

export const PROJECT_LIST_COLUMN_CONFIG: ColumnConfig = {
  column_order: ['domain', 'name', 'status', 'eye'],
  hidden_columns: [],
};
