import type { Transport } from '../../bridge/transport';
import type { ExecuteOperationName, SelectOperationName } from '../types';

/**
 * Commands of a page outside the desktop program. The four database commands reach the in-page
 * database (loaded on first use); no other host command exists in this mode.
 */
export const browserOnlyTransport: Transport = {
  async invoke(command, args) {
    const web = await import('./web-database');
    switch (command) {
      case 'load_database': {
        if (!web.openWebDatabase()) await web.createWebDatabase();
        return args['connectionTarget'];
      }
      case 'db_select':
      case 'db_execute': {
        const db = web.openWebDatabase();
        if (!db) throw `database not loaded: ${JSON.stringify(args['db'])}`;
        // A name from the wire: the page's database refuses one it does not know, as the host does.
        const operation = String(args['operation']);
        const params = Array.isArray(args['params']) ? args['params'] : [];
        const identifiers = (args['identifiers'] ?? {}) as Record<string, string>;
        if (command === 'db_select') return db.select(operation as SelectOperationName, params, identifiers);
        return (await db.execute(operation as ExecuteOperationName, params, identifiers)).rowsAffected;
      }
      case 'db_close': {
        await web.openWebDatabase()?.close();
        return null;
      }
      default:
        throw `${command} is not available in the browser-only mode`;
    }
  },
};
