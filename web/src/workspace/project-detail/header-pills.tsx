import { adaptColorForDark } from '../../shell/appearance/adapt-color';
import { useIsDarkAppearance } from '../../shell/appearance/appearance';
import { ChevronDownIcon } from '../../shell/kit/icons';
import { DropdownDivider, DropdownItem } from '../../shell/kit/PopoverCard';
import { navigateTo, useNavigationStore } from '../../shell/navigation/navigation-store';
import { DetailMenu } from '../detail/DetailMenu';
import { stateLabel } from './project-status';

export interface DomainOption {
  id: string;
  name: string;
  color: string;
}

export interface ProjectHeaderControlsProps {
  state: string;
  stateOptions: readonly string[];
  domainName: string | null;
  domainId: string | null;
  domainOptions: readonly DomainOption[] | null;
  isInbox: boolean;
  onStateChange: (state: string) => void;
  onDomainChange: ((domainId: string | null) => void) | null;
  onDelete?: () => void;
}

export function ProjectHeaderControls({
  state,
  stateOptions,
  domainName,
  domainId,
  domainOptions,
  isInbox,
  onStateChange,
  onDomainChange,
  onDelete,
}: ProjectHeaderControlsProps) {
  const dark = useIsDarkAppearance();
  if (isInbox) return null;
  const chosen = domainOptions?.find((option) => option.id === domainId);
  return (
    <>
      <ProjectStatusPill state={state} stateOptions={stateOptions} onStateChange={onStateChange} onDelete={onDelete} />
      {domainOptions && onDomainChange && (
        <DomainPill
          domainId={domainId}
          domainName={domainName}
          domainOptions={domainOptions}
          onDomainChange={onDomainChange}
          borderColor={chosen ? adaptColorForDark(chosen.color, dark) : null}
        />
      )}
    </>
  );
}

export function ProjectStatusPill({
  state,
  stateOptions,
  onStateChange,
  onDelete,
}: {
  state: string;
  stateOptions: readonly string[];
  onStateChange: (state: string) => void;
  onDelete?: () => void;
}) {
  const label = stateLabel(state);
  return (
    <DetailMenu
      label={`Status: ${label}. Click to change.`}
      menuLabel="Status"
      header
      width={160}
      triggerClassName="detail-pill"
      trigger={
        <>
          {label}
          <ChevronDownIcon aria-hidden="true" />
        </>
      }
    >
      {(close) => (
        <>
          {stateOptions.map((option) => (
            <DropdownItem
              key={option}
              role="menuitemradio"
              aria-checked={option === state}
              selected={option === state}
              onClick={() => {
                close();
                if (option !== state) onStateChange(option);
              }}
            >
              {stateLabel(option)}
            </DropdownItem>
          ))}
          {onDelete && (
            <>
              <DropdownDivider />
              <DropdownItem
                variant="destructive"
                onClick={() => {
                  close();
                  onDelete();
                }}
              >
                Delete
              </DropdownItem>
            </>
          )}
        </>
      )}
    </DetailMenu>
  );
}

export function DomainPill({
  domainId,
  domainName,
  domainOptions,
  onDomainChange,
  borderColor,
}: {
  domainId: string | null;
  domainName: string | null;
  domainOptions: readonly DomainOption[];
  onDomainChange: (domainId: string | null) => void;
  borderColor: string | null;
}) {
  const dark = useIsDarkAppearance();
  const named = domainId !== null && domainName !== null;
  const choose = (close: () => void, id: string | null) => {
    close();
    onDomainChange(id);
  };
  return (
    <DetailMenu
      label={named ? `Domain: ${domainName}. Click to change.` : 'No domain. Click to set.'}
      menuLabel="Domain"
      header
      width={180}
      triggerClassName="detail-pill"
      triggerStyle={{ border: `1.5px solid ${borderColor ?? 'transparent'}` }}
      trigger={
        <>
          {named ? domainName : 'No domain'}
          <ChevronDownIcon aria-hidden="true" />
        </>
      }
    >
      {(close) => (
        <>
          <DropdownItem
            role="menuitemradio"
            aria-checked={domainId === null}
            selected={domainId === null}
            style={{ borderLeft: '3px solid currentColor' }}
            onClick={() => choose(close, null)}
          >
            No domain
          </DropdownItem>
          {domainOptions.map((option) => (
            <DropdownItem
              key={option.id}
              role="menuitemradio"
              aria-checked={option.id === domainId}
              selected={option.id === domainId}
              style={{ borderLeft: `3px solid ${adaptColorForDark(option.color, dark)}` }}
              onClick={() => choose(close, option.id)}
            >
              {option.name}
            </DropdownItem>
          ))}
        </>
      )}
    </DetailMenu>
  );
}

export function ArchivePill({
  projectName,
  archiveMode,
  hasArchivedItems,
}: {
  projectName: string;
  archiveMode: boolean;
  hasArchivedItems: boolean;
}) {
  if (!archiveMode && !hasArchivedItems) return null;
  const reopen = () => {
    const { currentView, selectedEntityId, entityType } = useNavigationStore.getState();
    navigateTo(currentView, selectedEntityId, { entityType, archiveMode: !archiveMode });
  };
  return (
    <button
      type="button"
      className="detail-pill"
      aria-label={archiveMode ? `Leave archive and return to ${projectName}` : `View Archive for ${projectName}`}
      onClick={reopen}
    >
      {archiveMode ? 'Leave archive' : 'Archive'}
    </button>
  );
}
