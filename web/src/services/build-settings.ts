/** The product's addresses, fixed when the interface is built (see web/build-settings.ts). */
declare const __KESTROW_BUILD_SETTINGS__: {
  appVersion: string;
  websiteUrl: string;
  privacyUrl: string;
  supportEmail: string;
};

/** The program's version, read from the native configuration when the interface is built. */
export const APP_VERSION: string = __KESTROW_BUILD_SETTINGS__.appVersion;

export const WEBSITE_URL: string = __KESTROW_BUILD_SETTINGS__.websiteUrl;
export const PRIVACY_URL: string = __KESTROW_BUILD_SETTINGS__.privacyUrl;
export const SUPPORT_EMAIL: string = __KESTROW_BUILD_SETTINGS__.supportEmail;

/** The website's host name, as the interface shows it in text. */
export const WEBSITE_HOST: string = new URL(WEBSITE_URL).host;
