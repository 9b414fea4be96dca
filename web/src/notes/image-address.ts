import { invoke } from '../bridge/invoke';
import { imageStoreDir } from '../domain/images';

/** The shell's number for the application data folder. */
const APP_DATA = 14;

let dataFolder: Promise<string> | null = null;

/** The application data folder, asked once; a failed answer is asked again next time. */
function applicationDataFolder(): Promise<string> {
  if (!dataFolder) {
    dataFolder = invoke<string>('plugin:path|resolve_directory', { directory: APP_DATA });
    dataFolder.catch(() => {
      dataFolder = null;
    });
  }
  return dataFolder;
}

/** The asset-protocol address of a stored image file. */
export async function storedImageAddress(fileName: string): Promise<string> {
  const folder = await applicationDataFolder();
  const separator = /[/\\]$/.test(folder) ? '' : '/';
  return `asset://localhost/${encodeURIComponent(`${folder}${separator}${imageStoreDir()}/${fileName}`)}`;
}
