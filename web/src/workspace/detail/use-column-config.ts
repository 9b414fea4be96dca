import { useEffect, useState } from 'react';
import { useRefreshStore } from '../../shell/notices/refresh-store';
import { loadGlobalColumnConfig } from '../columns/column-config';
import type { ColumnConfig } from '../columns/column-registry';

/** The global column layout, re-read whenever the refresh counter changes. */
export function useGlobalColumnConfig(reloadOn: unknown = null): ColumnConfig | null {
  const [config, setConfig] = useState<ColumnConfig | null>(null);
  const refreshKey = useRefreshStore((s) => s.key);
  useEffect(() => {
    let live = true;
    loadGlobalColumnConfig().then(
      (loaded) => live && setConfig(loaded),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [refreshKey, reloadOn]);
  return config;
}
