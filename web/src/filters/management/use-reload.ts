import { useEffect, useState } from 'react';
import { subscribeUndoReload } from '../../workspace/rows/landed-rows';
import { useRefreshStore } from '../../shell/notices/refresh-store';

/** A counter that moves on every refresh signal and after every undo or redo, for screens to reload on. */
export function useReloadKey(): [string, () => void] {
  const refreshKey = useRefreshStore((s) => s.key);
  const [local, setLocal] = useState(0);
  useEffect(() => subscribeUndoReload(() => setLocal((n) => n + 1)), []);
  return [`${refreshKey}:${local}`, () => setLocal((n) => n + 1)];
}
