export const VIEW_IDS = [
  'daily',
  'inbox',
  'project',
  'routine',
  'task',
  'tag-filter',
  'filter-new',
  'tag-management',
  'filter-management',
  'section-projects',
  'section-routines',
  'whats-active',
  'planning',
  'settings',
] as const;

export type ViewId = (typeof VIEW_IDS)[number];

export const VIEW_ACTION_LABELS: Readonly<Partial<Record<ViewId, string>>> = {
  daily: 'opened_daily_view',
  'whats-active': 'opened_whats_active',
  settings: 'opened_settings',
  project: 'opened_project_detail',
  inbox: 'opened_project_detail',
  task: 'opened_task_detail',
  'tag-filter': 'opened_task_grid',
  'section-projects': 'opened_task_grid',
  'section-routines': 'opened_task_grid',
  planning: 'opened_planning',
  routine: 'opened_routine_detail',
  'tag-management': 'opened_tag_management',
  'filter-management': 'opened_filter_management',
  'filter-new': 'opened_filter_new',
};

export function defaultEntityTypeForView(view: string): string | null {
  switch (view) {
    case 'project':
    case 'inbox':
      return 'project';
    case 'routine':
      return 'routine';
    case 'task':
      return 'task';
    case 'tag-filter':
      return 'tag';
    default:
      return null;
  }
}

/** Titles spoken when the primary region changes to these views. */
export const VIEW_TITLES: Readonly<Partial<Record<ViewId, string>>> = {
  daily: 'Daily',
  routine: 'Daily',
  planning: 'Daily',
  settings: 'Settings',
  'whats-active': "What's active?",
  'filter-management': 'Manage Filters',
  'section-projects': 'All Projects',
  'section-routines': 'All Routines',
  'tag-management': 'Filters',
};
