/**
 * The product's web addresses. They mirror the build settings of the native program
 * (cmake/settings.cmake), where the opener's allowed addresses come from too.
 */
export const WEBSITE_URL = 'https://kestrow.example/';
export const PRIVACY_URL = 'https://kestrow.example/privacy';

export function hostOf(address: string): string {
  try {
    return new URL(address).host;
  } catch {
    return address;
  }
}
