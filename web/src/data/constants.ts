/** Release channel of this interface build; part of the database file name. */
export const RELEASE_CHANNEL = 'beta';

/** The user id of every user-owned row. */
export const LOCAL_USER_ID = 'local-user';
