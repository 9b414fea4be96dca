import { useCallback, useEffect, useMemo, useState } from 'react';
import { useNavigationStore } from '../../shell/navigation/navigation-store';
import { SelectMenu } from '../../shell/kit/SelectMenu';
import { getActionTrail } from '../../services/action-trail';
import type { CrashRecovery } from '../bug-reporter-store';
import { readFullDiagnosticLog, readSessionDiagnosticLog, type DiagnosticLogEntry } from '../../services/diagnostic-log';
import { buildProjectReportData, buildTaskReportData, type ReportReaders } from '../report-data';
import { buildReportBaseline, getReportBaseline } from '../report-baseline';
import type { BugReportPayload, ReportBaseline, ReportData } from '../report-payload';
import { submitBugReportWithTimeout } from '../report-send';
import { buildViewSnapshot } from '../view-snapshot';
import { BugComposerOutcome } from './BugComposerOutcome';
import {
  availableScopeModes,
  BUG_CATEGORY_LABELS,
  contextKindFor,
  defaultScopeMode,
  descriptionCountdown,
  PROJECT_DATA_PREVIEW_FIELDS,
  presentFields,
  reportScopeFor,
  snapshotViewFor,
  TASK_DATA_PREVIEW_FIELDS,
  type BugCategory,
  type PickedEntity,
  type ReportScope,
  type ScopeMode,
} from './composer-format';
import { LabeledSwitch } from './LabeledSwitch';
import { DescribeBlock, PreviewGroup, ReportComposer } from './ReportComposer';
import { ScopePicker } from './ScopePicker';
import { StructuralFieldList } from './StructuralFieldList';

export interface BugComposerProps {
  readers: ReportReaders;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  crashRecovery?: CrashRecovery;
}

interface LoadedData {
  kind: 'task' | 'project';
  data: ReportData;
}

function categoryLabel(category: BugCategory): string {
  return BUG_CATEGORY_LABELS.find((entry) => entry.value === category)?.label ?? 'Bug';
}

/** The full composer, opened from anywhere in the application. */
export function BugComposer({ readers, open, onOpenChange, crashRecovery }: BugComposerProps) {
  const currentView = useNavigationStore((s) => s.currentView);
  const selectedEntityId = useNavigationStore((s) => s.selectedEntityId);
  const entityType = useNavigationStore((s) => s.entityType);
  const kind = contextKindFor(currentView, entityType);

  const [description, setDescription] = useState('');
  const [category, setCategory] = useState<BugCategory>('bug');
  const [attachData, setAttachData] = useState(false);
  const [mode, setMode] = useState<ScopeMode | null>(null);
  const [picked, setPicked] = useState<PickedEntity | null>(null);
  const [taskProjectId, setTaskProjectId] = useState<string | null>(null);
  const [loaded, setLoaded] = useState<LoadedData | null>(null);
  const [log, setLog] = useState<DiagnosticLogEntry[]>([]);
  const [immediateBaseline] = useState<ReportBaseline>(buildReportBaseline);
  const [delivered, setDelivered] = useState<ReportBaseline | null>(null);

  const currentMode = mode ?? defaultScopeMode(kind);
  const scope: ReportScope = reportScopeFor({
    mode: currentMode,
    picked,
    kind,
    selectedEntityId,
    taskProjectId,
  });

  useEffect(() => {
    if (!open || kind !== 'task' || !selectedEntityId) {
      setTaskProjectId(null);
      return;
    }
    let live = true;
    readers
      .getTask(selectedEntityId)
      .then(
        (task) => live && setTaskProjectId(typeof task?.project_id === 'string' ? task.project_id : null),
        () => live && setTaskProjectId(null),
      );
    return () => {
      live = false;
    };
  }, [readers, open, kind, selectedEntityId]);

  useEffect(() => {
    setLoaded(null);
    if (!open || !attachData || scope.entityId === null || scope.scope === 'nothing_specific') return;
    let live = true;
    const load = scope.scope === 'this_task' ? buildTaskReportData : buildProjectReportData;
    const loadKind = scope.scope === 'this_task' ? 'task' : 'project';
    load(readers, scope.entityId).then(
      (data) => live && setLoaded(data ? { kind: loadKind, data } : null),
      () => live && setLoaded(null),
    );
    return () => {
      live = false;
    };
  }, [readers, open, attachData, scope.scope, scope.entityId]);

  useEffect(() => {
    if (!open) return;
    let live = true;
    (crashRecovery ? readFullDiagnosticLog() : readSessionDiagnosticLog()).then(
      (entries) => live && setLog(entries),
      () => live && setLog([]),
    );
    getReportBaseline().then(
      (baseline) => live && setDelivered(baseline),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [open, crashRecovery]);

  const baseline = delivered ?? immediateBaseline;
  const previewBaseline = useCallback(() => baseline, [baseline]);
  const snapshot = useMemo(
    () => buildViewSnapshot(snapshotViewFor(currentView), { hasSelectedEntity: selectedEntityId !== null }),
    [currentView, selectedEntityId],
  );
  // The trail is read when the composer opens and when the view or selection changes.
  const trail = useMemo(() => getActionTrail(), [open, currentView, selectedEntityId]);

  const getPayload = (): BugReportPayload => {
    const payload: BugReportPayload = {
      ...baseline,
      category,
      description,
      action_trail: trail,
      view_snapshot: snapshot,
      diagnostic_log: log,
      log_truncated: false,
      log_entries_omitted: 0,
    };
    if (attachData && loaded && scope.entityId !== null) {
      if (scope.scope === 'this_task' && loaded.kind === 'task' && loaded.data.task_id === scope.entityId) {
        payload.task_data = loaded.data;
      }
      if (scope.scope === 'this_project' && loaded.kind === 'project' && loaded.data.project_id === scope.entityId) {
        payload.project_data = loaded.data;
      }
    }
    return payload;
  };

  const countdown = descriptionCountdown(description);
  const emptyText = crashRecovery && !crashRecovery.logRecovered ? 'No diagnostic log was recovered.' : 'No errors captured this session.';

  return (
    <ReportComposer
      context={getPayload()}
      baseline={previewBaseline}
      betaSubmit={(payload) => submitBugReportWithTimeout(payload, { scheduleFlush: true })}
      renderOutcome={(phase) => <BugComposerOutcome phase={phase} onClose={() => onOpenChange(false)} />}
      categoryDefault="bug"
      open={open}
      onOpenChange={onOpenChange}
      getPayload={getPayload}
      logPreviewCopy={{ emptyText }}
      renderHeaderCopy={() => "Your report is reviewed before submitting — you see exactly what's sent."}
      renderDescribe={() => (
        <DescribeBlock value={description} onChange={setDescription}>
          {countdown !== null && (
            <p className="composer-note" aria-live="polite">
              {countdown}
            </p>
          )}
          <p className="composer-note">
            Got an idea instead of a bug? Testers share and vote on each other&apos;s ideas in{' '}
            <span className="composer-strong">#feature-requests</span> on Discord.
          </p>
        </DescribeBlock>
      )}
      renderCategory={() => (
        <div className="composer-block">
          <span className="composer-label">Category</span>
          <SelectMenu
            value={category}
            ariaLabel={`Category: ${categoryLabel(category)}`}
            options={BUG_CATEGORY_LABELS}
            onChange={setCategory}
          />
        </div>
      )}
      renderAttachData={() => (
        <div className="composer-block">
          <LabeledSwitch label="Attach Data" checked={attachData} onChange={setAttachData} />
          {attachData && (
            <ScopePicker
              search={readers.searchTasksAndProjects}
              modes={availableScopeModes(kind)}
              mode={currentMode}
              picked={picked}
              onChoose={(chosen, entity) => {
                setMode(chosen);
                setPicked(chosen === 'explicit' ? entity : null);
              }}
            />
          )}
        </div>
      )}
      renderScopedPreview={() => {
        if (!attachData || !loaded) return null;
        const fields = loaded.kind === 'task' ? TASK_DATA_PREVIEW_FIELDS : PROJECT_DATA_PREVIEW_FIELDS;
        const count = presentFields(loaded.data, fields).length;
        return (
          <PreviewGroup
            name={loaded.kind === 'task' ? 'Task details' : 'Project details'}
            summary={`${loaded.kind === 'task' ? 'Task' : 'Project'} · ${count} fields`}
          >
            <StructuralFieldList data={loaded.data} fields={fields} />
          </PreviewGroup>
        );
      }}
    />
  );
}
