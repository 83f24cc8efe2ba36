// What the program shows, as src/ writes it: window titles, tray labels.
export const TITLES = { setup: '^Quorvane — Sign in$', picker: '^Quorvane$' };
export const LABELS = {
  signIn: 'Sign in…',
  search: '🔍 Search…',
  refresh: '↻  Refresh',
  openBrowser: '⎋  Open in browser',
  autostartOn: '✓  Start with Windows',
  autostartOff: '   Start with Windows',
  signOut: '⇤  Sign out',
  quit: '✕  Quit',
};
export const COPIED = (title) => `✓ Copied: ${title}`;
