import { useCallback, useEffect, useState } from 'react';
import { getDbFileName } from '../data';
import { invoke } from '../bridge/invoke';

export type McpStartCommand =
  | { status: 'unavailable'; retry: () => void }
  | { status: 'ready'; dbFileName: string; startCommand: string | null; retry: () => void };

export function useMcpStartCommand(): McpStartCommand {
  const [dbFileName] = useState(getDbFileName);
  const [state, setState] = useState<{ status: 'ready'; startCommand: string | null } | { status: 'unavailable' }>({
    status: 'ready',
    startCommand: null,
  });
  const retry = useCallback(() => {
    invoke('get_mcp_start_command', { dbFileName }).then(
      (command) => setState({ status: 'ready', startCommand: typeof command === 'string' ? command : null }),
      () => setState({ status: 'unavailable' }),
    );
  }, [dbFileName]);
  useEffect(retry, [retry]);
  return state.status === 'ready' ? { ...state, dbFileName, retry } : { status: 'unavailable', retry };
}
