import * as Popover from '@radix-ui/react-popover';
import { useState, type ReactNode } from 'react';
import type { Domain } from '../domain/domains';
import { deleteProject, getProjectTaskCount, setProjectStateUnrestricted, updateProject, type Project, type ProjectStatus } from '../domain/projects';
import { useUndoStore } from '../domain/undo-store';
import type { UndoEntry } from '../data';
import { adaptColorForDark } from '../shell/appearance/adapt-color';
import { isDarkAppearance } from '../shell/appearance/appearance';
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogTitle,
} from '../shell/kit/AlertDialog';
import { Button } from '../shell/kit/Button';
import { InlineEditCell } from '../shell/kit/inline-edit';
import { navigateTo } from '../shell/navigation/navigation-store';
import { triggerRefresh } from '../shell/notices/refresh-store';
import { PROJECT_STATUS_OPTIONS } from './landing-order';

export interface LandingRowProps {
  project: Project;
  domains: readonly Domain[];
  isRoutine: boolean;
  compact: boolean;
  onChanged: () => void;
}

function PillMenu({ label, text, name, borderColor, children }: { label: string; text: string; name: string; borderColor?: string | null; children: (close: () => void) => ReactNode }) {
  const [open, setOpen] = useState(false);
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        <button
          type="button"
          className="landing-pill"
          aria-label={name}
          aria-haspopup="menu"
          style={{ border: `1.5px solid ${borderColor ?? 'transparent'}` }}
        >
          {text}
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content className="kit-popover-card filter-add-menu" align="start" sideOffset={4}>
          <div role="menu" aria-label={label}>
            <p className="caption">{label}</p>
            {children(() => setOpen(false))}
          </div>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

/** One project of a landing grid: its domain, name and status, changed in place, and its page. */
export function LandingProjectRow({ project, domains, isRoutine, compact, onChanged }: LandingRowProps) {
  const [confirm, setConfirm] = useState<{ hasTasks: boolean } | null>(null);
  const kind = isRoutine ? 'routine' : 'project';
  const domain = domains.find((d) => d.id === project.domain_id) ?? null;
  const statusLabel = PROJECT_STATUS_OPTIONS.find((option) => option.value === project.status)?.label ?? project.status;

  const apply = async (write: Promise<{ undoEntry: UndoEntry | null }>) => {
    try {
      const { undoEntry } = await write;
      if (undoEntry) useUndoStore.getState().push(undoEntry);
      triggerRefresh();
    } catch (error) {
      console.error('Landing page change failed:', error);
    }
    onChanged();
  };

  const domainPill = (
    <PillMenu
      label="Domain"
      text={domain?.name ?? 'No domain'}
      name={domain ? `Domain: ${domain.name}. Click to change.` : 'No domain. Click to set.'}
      borderColor={domain?.color ? adaptColorForDark(domain.color, isDarkAppearance()) : null}
    >
      {(close) => (
        <>
          {[{ id: null as string | null, name: 'No domain' }, ...domains].map((option) => (
            <button
              key={option.id ?? 'none'}
              type="button"
              role="menuitemradio"
              aria-checked={option.id === project.domain_id}
              className="kit-dropdown-item"
              onClick={() => {
                close();
                void apply(updateProject(project.id, { domain_id: option.id }));
              }}
            >
              {option.name}
            </button>
          ))}
        </>
      )}
    </PillMenu>
  );

  const statusPill = (
    <PillMenu label="Status" text={statusLabel} name={`Status: ${statusLabel}. Click to change.`}>
      {(close) => (
        <>
          {PROJECT_STATUS_OPTIONS.map((option) => (
            <button
              key={option.value}
              type="button"
              role="menuitemradio"
              aria-checked={option.value === project.status}
              className="kit-dropdown-item"
              onClick={() => {
                close();
                if (option.value !== project.status) void apply(setProjectStateUnrestricted(project.id, option.value as ProjectStatus));
              }}
            >
              {option.label}
            </button>
          ))}
          <div role="separator" className="kit-dropdown-divider" />
          <button
            type="button"
            role="menuitem"
            className="kit-dropdown-item"
            data-variant="destructive"
            onClick={async () => {
              close();
              const count = await getProjectTaskCount(project.id);
              setConfirm({ hasTasks: count > 0 });
            }}
          >
            Delete
          </button>
        </>
      )}
    </PillMenu>
  );

  const name = (
    <InlineEditCell cell="name" value={project.name} ariaLabel={`${kind} name`} onSave={(text) => apply(updateProject(project.id, { name: text }))} />
  );
  const open = (
    <Button variant="ghost" size="xs" aria-label={`Open ${project.name}`} onClick={() => navigateTo('project', project.id)}>
      Open
    </Button>
  );

  return (
    <>
      {compact ? (
        <div role="row" className="landing-row-compact" aria-label={project.name}>
          <div className="landing-line">
            <span role="cell">{name}</span>
            <span role="cell">{open}</span>
          </div>
          <div className="landing-line">
            <span role="cell">{domainPill}</span>
            <span role="cell">{statusPill}</span>
          </div>
        </div>
      ) : (
        <div role="row" className="management-row" aria-label={project.name}>
          <span role="cell" className="management-cell">
            {domainPill}
          </span>
          <span role="cell" className="management-cell">
            {name}
          </span>
          <span role="cell" className="management-cell">
            {statusPill}
          </span>
          <span role="cell" className="management-cell">
            {open}
          </span>
        </div>
      )}
      <AlertDialog open={confirm !== null} onOpenChange={(next) => !next && setConfirm(null)}>
        <AlertDialogContent>
          <AlertDialogTitle>{`Remove this ${kind}?`}</AlertDialogTitle>
          <AlertDialogDescription>
            {confirm?.hasTasks ? `The ${kind} and its tasks will be removed. You can undo this.` : `The ${kind} will be removed. You can undo this.`}
          </AlertDialogDescription>
          <AlertDialogFooter>
            <AlertDialogCancel>Keep it</AlertDialogCancel>
            <Button
              variant="destructive"
              onClick={async () => {
                await apply(deleteProject(project.id));
                setConfirm(null);
              }}
            >
              Remove
            </Button>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </>
  );
}
