/**
 * The shell's file service as the image store uses it: paths relative to the application data
 * folder, inside the scopes the capability set grants for the image folders. The service writes a
 * file to "<path>.tmp" and renames it over the path, so a failed write leaves no partial image.
 */
import { invoke } from '../bridge/invoke';
import { hostErrorMessage } from '../bridge/host-error';

/** The shell's number for the application data folder. */
const APP_DATA = 14;

export interface ImageFileService {
  exists(path: string): Promise<boolean>;
  /** Creates the folder and its parents. */
  mkdir(path: string): Promise<void>;
  writeFile(path: string, bytes: Uint8Array): Promise<void>;
  remove(path: string): Promise<void>;
  /** The names of the regular files in a folder. */
  listFiles(path: string): Promise<string[]>;
}

const options = { baseDir: APP_DATA };

export const shellImageFiles: ImageFileService = {
  exists: (path) => invoke<boolean>('plugin:fs|exists', { path, options }),
  mkdir: async (path) => {
    await invoke('plugin:fs|mkdir', { path, options: { ...options, recursive: true } });
  },
  writeFile: async (path, bytes) => {
    await invoke('plugin:fs|write_file', { path, data: Array.from(bytes), options });
  },
  remove: async (path) => {
    await invoke('plugin:fs|remove', { path, options });
  },
  listFiles: async (path) => {
    const entries = await invoke<{ name: string; isFile: boolean }[]>('plugin:fs|read_dir', { path, options });
    return entries.filter((entry) => entry.isFile).map((entry) => entry.name);
  },
};

/** The operating-system error number that a file-service failure names, if any. */
export function osErrorNumber(error: unknown): number | null {
  const match = /\(os error (\d+)\)/.exec(hostErrorMessage(error));
  return match ? Number(match[1]) : null;
}
