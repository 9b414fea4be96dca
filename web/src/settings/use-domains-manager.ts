import { useCallback, useEffect, useState } from 'react';
import { createDomain, deleteDomain, getDomains, updateDomain, type Domain } from '../domain/domains';
import { subscribeUndoApplied, undoStore } from '../domain/undo-store';
import type { UndoEntry } from '../data';
import { hostErrorMessage } from '../bridge/host-error';
import { triggerRefresh } from '../shell/notices/refresh-store';
import { showErrorToast } from '../shell/notices/toast-store';
import { nextDomainColor } from './domain-colors';

export interface DomainsManager {
  domains: Domain[];
  newDomainId: string | null;
  setNewDomainId(id: string | null): void;
  handleAdd(): Promise<void>;
  handleDelete(id: string): Promise<void>;
  handleRename(id: string, name: string): Promise<void>;
  handleColorChange(id: string, color: string): Promise<void>;
}

export function useDomainsManager(): DomainsManager {
  const [domains, setDomains] = useState<Domain[]>([]);
  const [newDomainId, setNewDomainId] = useState<string | null>(null);

  const reload = useCallback(async () => {
    try {
      setDomains(await getDomains());
    } catch (error) {
      console.error('domains failed to load:', error);
    }
  }, []);

  useEffect(() => {
    void reload();
    return subscribeUndoApplied(() => void reload());
  }, [reload]);

  /** Runs one change; a failure leaves the list as it was loaded. */
  const change = useCallback(
    async (run: () => Promise<{ undoEntry: UndoEntry | null }>): Promise<void> => {
      try {
        const { undoEntry } = await run();
        if (undoEntry) undoStore.push(undoEntry);
      } catch (error) {
        showErrorToast(hostErrorMessage(error));
        return;
      }
      await reload();
      triggerRefresh();
    },
    [reload],
  );

  return {
    domains,
    newDomainId,
    setNewDomainId,
    async handleAdd() {
      await change(async () => {
        const created = await createDomain({ name: 'New domain', color: nextDomainColor(domains.map((d) => d.color)) });
        // Known before the list reloads, so the new row opens with its name in edit mode.
        setNewDomainId(created.data.id);
        return created;
      });
    },
    async handleDelete(id) {
      await change(() => deleteDomain(id));
    },
    async handleRename(id, name) {
      setNewDomainId(null);
      await change(() => updateDomain(id, { name }));
    },
    async handleColorChange(id, color) {
      await change(() => updateDomain(id, { color }));
    },
  };
}
