import { useEffect, useRef, useState } from 'react';
import { useNavigationStore } from '../shell/navigation/navigation-store';
import { groupProjectsByDomain, OTHER_GROUP_TITLE, type DomainGroup } from './group-projects';
import { createFromSidebar } from './new-project';
import { openSidebarItem } from './open-item';
import { SectionGroupCard } from './SectionGroupCard';
import { DailyIcon, InboxIcon } from './sidebar-icons';
import {
  FILTERS_COLLAPSED_KEY,
  MANAGE_FILTERS_OPEN_KEY,
  MANAGE_TAGS_OPEN_KEY,
  PROJECTS_COLLAPSED_KEY,
  readGroupOpen,
  ROUTINES_COLLAPSED_KEY,
  writeGroupOpen,
} from './sidebar-storage';
import { SidebarItemGroup, type SidebarItem } from './SidebarItemGroup';
import type { SidebarLists } from './use-sidebar-lists';

function useIsCurrent() {
  const currentView = useNavigationStore((s) => s.currentView);
  const selectedEntityId = useNavigationStore((s) => s.selectedEntityId);
  return (view: string, id?: string) => currentView === view && (id === undefined || selectedEntityId === id);
}

type IsCurrent = ReturnType<typeof useIsCurrent>;

function entityItems(entries: ReadonlyArray<{ id: string; name: string }>, view: 'project' | 'tag-filter', isCurrent: IsCurrent): SidebarItem[] {
  return entries.map((entry) => ({
    id: entry.id,
    name: entry.name,
    active: isCurrent(view, entry.id),
    onOpen: (event) => openSidebarItem(view, entry.id, event),
  }));
}

/** Open state of a management group, stored, and opened whenever its list grows. */
function useStoredGroupOpen(key: string, count: number, loaded: boolean): [boolean, (open: boolean) => void] {
  const [open, setOpen] = useState(() => readGroupOpen(key));
  const seen = useRef<number | null>(null);
  const change = (next: boolean) => {
    setOpen(next);
    writeGroupOpen(key, next);
  };
  useEffect(() => {
    if (!loaded) return;
    if (seen.current !== null && count > seen.current) {
      setOpen(true);
      writeGroupOpen(key, true);
    }
    seen.current = count;
  }, [key, count, loaded]);
  return [open, change];
}

function DomainGroups({ groups, emptyText }: { groups: DomainGroup[]; emptyText: string }) {
  const isCurrent = useIsCurrent();
  const [closed, setClosed] = useState<ReadonlySet<string>>(new Set());
  return groups.map((group) => {
    const key = group.domainId ?? 'other';
    const items = entityItems(group.projects, 'project', isCurrent);
    return (
      <SidebarItemGroup
        key={key}
        title={group.name ?? OTHER_GROUP_TITLE}
        color={group.color}
        open={!closed.has(key)}
        onOpenChange={(open) =>
          setClosed((previous) => {
            const next = new Set(previous);
            if (open) next.delete(key);
            else next.add(key);
            return next;
          })
        }
        items={items}
        emptyText={emptyText}
      />
    );
  });
}

export interface SidebarContentProps {
  lists: SidebarLists;
  loaded: boolean;
  reload: () => Promise<void>;
  large?: boolean;
}

export function SidebarContent({ lists, loaded, reload, large = false }: SidebarContentProps) {
  const isCurrent = useIsCurrent();
  const standard = lists.projects.filter((project) => project.project_type !== 'routine');
  const routines = lists.projects.filter((project) => project.project_type === 'routine');
  const projectGroups = groupProjectsByDomain(standard, lists.domains, true);
  const routineGroups = groupProjectsByDomain(routines, lists.domains, false);
  const [tagsOpen, setTagsOpen] = useStoredGroupOpen(MANAGE_TAGS_OPEN_KEY, lists.tags.length, loaded);
  const [filtersOpen, setFiltersOpen] = useStoredGroupOpen(MANAGE_FILTERS_OPEN_KEY, lists.savedViews.length, loaded);

  const tagItems = entityItems(lists.tags, 'tag-filter', isCurrent);
  const filterItems = entityItems(lists.savedViews, 'tag-filter', isCurrent);

  return (
    <div className="sidebar-content" data-large={large}>
      <ul className="sidebar-top-items">
        <li>
          <button type="button" className="sidebar-item sidebar-top-item" aria-current={isCurrent('daily') ? 'page' : undefined} onClick={(event) => openSidebarItem('daily', null, event)}>
            <DailyIcon />
            <span>Daily</span>
          </button>
        </li>
        <li>
          <button type="button" className="sidebar-item sidebar-top-item" aria-current={isCurrent('inbox') ? 'page' : undefined} onClick={(event) => openSidebarItem('inbox', null, event)}>
            <InboxIcon />
            <span>Inbox</span>
          </button>
        </li>
      </ul>
      <SectionGroupCard
        title="Projects"
        onNavigate={() => openSidebarItem('section-projects', null)}
        add={{ label: 'New project', onAdd: () => void createFromSidebar('project', reload) }}
        storageKey={PROJECTS_COLLAPSED_KEY}
      >
        {projectGroups.length === 0 ? (
          <p className="sidebar-empty">No projects yet</p>
        ) : (
          <DomainGroups groups={projectGroups} emptyText="No projects yet" />
        )}
      </SectionGroupCard>
      <SectionGroupCard
        title="Routines"
        onNavigate={() => openSidebarItem('section-routines', null)}
        add={{ label: 'New routine', onAdd: () => void createFromSidebar('routine', reload) }}
        storageKey={ROUTINES_COLLAPSED_KEY}
      >
        {routineGroups.length === 0 ? (
          <p className="sidebar-empty">No routines yet</p>
        ) : (
          <DomainGroups groups={routineGroups} emptyText="No routines yet" />
        )}
      </SectionGroupCard>
      <SectionGroupCard title="Tags and Filters" storageKey={FILTERS_COLLAPSED_KEY}>
        <SidebarItemGroup
          title="Manage Tags"
          open={tagsOpen}
          onOpenChange={setTagsOpen}
          onHeaderClick={() => openSidebarItem('tag-management', null)}
          items={tagItems}
          emptyText="No tags yet. Tag a task to create your first tag."
        />
        <SidebarItemGroup
          title="Manage Filters"
          open={filtersOpen}
          onOpenChange={setFiltersOpen}
          onHeaderClick={() => openSidebarItem('filter-management', null)}
          items={filterItems}
          emptyText="No filters yet. Save a filter to see it here."
        />
      </SectionGroupCard>
    </div>
  );
}
