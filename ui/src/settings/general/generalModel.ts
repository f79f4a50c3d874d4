// Decisions of the General section that do not draw anything.

/** The line under the chosen language. These lines are in no catalogue: they read the same in every locale. */
export function localeStatusText(status: string | undefined): string {
  if (status === 'debug') return 'Debug locale';
  if (status === 'preview') return 'Preview locale: untranslated strings fall back to English.';
  return 'Complete locale';
}
