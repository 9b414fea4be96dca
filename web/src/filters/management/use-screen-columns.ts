import { useEffect, useRef, useState } from 'react';
import { useRefreshStore } from '../../shell/notices/refresh-store';
import { loadTagManagementColumnConfig, saveTagManagementColumnConfig, type ColumnConfigPartial } from '../../workspace/columns/column-config';
import { DEFAULT_TAG_MANAGEMENT_COLUMN_CONFIG, type ColumnConfig } from '../../workspace/columns/column-registry';
import { forScreen, toStored, type ScreenColumn } from './screen-columns';

/** The management layout as this screen shows it; null until it is read. Re-read on every refresh signal. */
export function useScreenColumns(without: ScreenColumn) {
  const [config, setConfig] = useState<ColumnConfig | null>(null);
  const stored = useRef<ColumnConfig>(DEFAULT_TAG_MANAGEMENT_COLUMN_CONFIG);
  const refreshKey = useRefreshStore((s) => s.key);

  useEffect(() => {
    let live = true;
    const show = (loaded: ColumnConfig) => {
      if (!live) return;
      stored.current = loaded;
      setConfig(forScreen(loaded, without));
    };
    loadTagManagementColumnConfig().then(show, () => show(DEFAULT_TAG_MANAGEMENT_COLUMN_CONFIG));
    return () => {
      live = false;
    };
  }, [refreshKey, without]);

  const persist = async (partial: ColumnConfigPartial) => {
    const written = toStored(partial, stored.current, without);
    await saveTagManagementColumnConfig(written);
    stored.current = { ...stored.current, ...written };
  };

  return { config, setConfig, persist };
}
