/** Registry plus saved layout plus surface: which columns show, in what order, at what width. */
import type { ColumnConfig, ColumnDefinition, SurfaceContext } from './column-registry';

export interface LayoutOptions extends Partial<SurfaceContext> {
  showReorder?: boolean;
  /** False when the user has switched the energy features off. */
  showEnergy?: boolean;
}

export interface TemplateOptions extends LayoutOptions {
  showDismiss?: boolean;
  selectMode?: boolean;
  isCoarse?: boolean;
}

const SHOWN = 'shown:';

function surfaceOf(options: LayoutOptions): SurfaceContext {
  return {
    viewMode: options.viewMode ?? 'flat',
    isRoutine: options.isRoutine ?? false,
    archived: options.archived ?? false,
    isCompact: options.isCompact ?? false,
  };
}

export function surfaceDefaultOf(column: ColumnDefinition, options: LayoutOptions): boolean {
  return column.surfaceDefault ? column.surfaceDefault(surfaceOf(options)) : true;
}

export function isColumnVisible(id: string, config: ColumnConfig, surfaceDefault: boolean): boolean {
  if (config.hidden_columns.includes(SHOWN + id)) return true;
  if (config.hidden_columns.includes(id)) return false;
  return surfaceDefault;
}

function isCandidate(column: ColumnDefinition, options: LayoutOptions): boolean {
  return !column.isStructural && (!column.archiveOnly || options.archived === true);
}

function isExcluded(column: ColumnDefinition, options: LayoutOptions): boolean {
  if (column.hideOnTree && options.viewMode === 'tree') return true;
  if (column.hideOnRoutines && options.isRoutine) return true;
  if (column.energyFeature && options.showEnergy === false) return true;
  return column.reorderOnly === true && options.showReorder === false;
}

export function getVisibleColumns(
  registry: readonly ColumnDefinition[],
  config: ColumnConfig,
  options: LayoutOptions,
): string[] {
  const visible = registry.filter(
    (column) =>
      isCandidate(column, options) &&
      !isExcluded(column, options) &&
      isColumnVisible(column.id, config, surfaceDefaultOf(column, options)),
  );
  const visibleIds = new Set(visible.map((column) => column.id));
  const result = config.column_order.filter((id, index, all) => visibleIds.has(id) && all.indexOf(id) === index);
  const registryIds = registry.map((column) => column.id);
  for (const column of visible) {
    if (result.includes(column.id)) continue;
    const before = registryIds.slice(0, registryIds.indexOf(column.id)).reverse();
    const anchor = before.find((id) => result.includes(id));
    if (anchor === undefined) result.push(column.id);
    else result.splice(result.indexOf(anchor) + 1, 0, column.id);
  }
  return result;
}

/** Columns the picker offers: the user's to show or hide on this surface. */
export function pickableColumns(registry: readonly ColumnDefinition[], options: LayoutOptions): ColumnDefinition[] {
  return registry.filter(
    (column) => isCandidate(column, options) && !column.alwaysVisible && column.label !== '' && !isExcluded(column, options),
  );
}

export function isStructuralColumnShown(column: ColumnDefinition, options: TemplateOptions): boolean {
  return (
    column.isStructural === true &&
    (options.archived === true || !column.archiveOnly) &&
    (options.showDismiss === true || !column.dailyOnly) &&
    !(options.showReorder === false && column.reorderOnly)
  );
}

export interface StructuralSplit {
  leading: ColumnDefinition[];
  trailing: ColumnDefinition[];
}

export function structuralColumns(registry: readonly ColumnDefinition[], options: TemplateOptions): StructuralSplit {
  const firstContent = registry.findIndex((column) => !column.isStructural);
  const split = firstContent === -1 ? registry.length : firstContent;
  const shown = (list: readonly ColumnDefinition[]) =>
    list.filter((column) => column.isStructural && isStructuralColumnShown(column, options));
  return { leading: shown(registry.slice(0, split)), trailing: shown(registry.slice(split)) };
}

function trackOf(column: ColumnDefinition, options: TemplateOptions): string {
  if (column.id === 'select') return options.isCoarse ? '44px' : options.selectMode ? '1.75rem' : column.defaultWidth;
  return options.isCoarse && column.coarseWidth !== undefined ? column.coarseWidth : column.defaultWidth;
}

export function buildGridTemplate(
  registry: readonly ColumnDefinition[],
  config: ColumnConfig,
  options: TemplateOptions,
): string {
  const { leading, trailing } = structuralColumns(registry, options);
  const byId = new Map(registry.map((column) => [column.id, column]));
  const middle = getVisibleColumns(registry, config, options).flatMap((id) => byId.get(id) ?? []);
  return [...leading, ...middle, ...trailing].map((column) => trackOf(column, options)).join(' ');
}

/** The layout after the picker flips one column, shown or hidden against its surface default. */
export function toggleColumnVisibility(column: ColumnDefinition, config: ColumnConfig, options: LayoutOptions): ColumnConfig {
  const visible = isColumnVisible(column.id, config, surfaceDefaultOf(column, options));
  const rest = config.hidden_columns.filter((entry) => entry !== column.id && entry !== SHOWN + column.id);
  return { ...config, hidden_columns: [...rest, visible ? column.id : SHOWN + column.id] };
}

/** One step left (-1) or right (+1) in the full order, hidden ids included; null when nothing moves. */
export function moveColumnStep(config: ColumnConfig, id: string, step: -1 | 1): ColumnConfig | null {
  const index = config.column_order.indexOf(id);
  const target = index + step;
  if (index === -1 || target < 0 || target >= config.column_order.length) return null;
  const order = config.column_order.filter((entry) => entry !== id);
  order.splice(target, 0, id);
  return { ...config, column_order: order };
}

/** The dragged column takes the other column's former place; null when either is not in the order. */
export function moveColumnTo(config: ColumnConfig, draggedId: string, overId: string): ColumnConfig | null {
  const from = config.column_order.indexOf(draggedId);
  const to = config.column_order.indexOf(overId);
  if (from === -1 || to === -1 || from === to) return null;
  const order = config.column_order.filter((entry) => entry !== draggedId);
  order.splice(to, 0, draggedId);
  return { ...config, column_order: order };
}
