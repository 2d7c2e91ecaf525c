export interface RadiusPreset {
  id: string;
  name: string;
  description: string;
  /** --radius-sm, --radius, --radius-lg, --radius-xl */
  values: [string, string, string, string];
}

export const RADIUS_PRESETS: readonly RadiusPreset[] = [
  { id: 'sharp', name: 'Sharp', description: 'Technical precision', values: ['0.125rem', '0.25rem', '0.375rem', '0.5rem'] },
  { id: 'moderate', name: 'Moderate', description: 'Balanced, modern', values: ['0.375rem', '0.5rem', '0.75rem', '1rem'] },
  { id: 'soft', name: 'Soft', description: 'Rounded, friendly', values: ['0.5rem', '0.75rem', '1rem', '1.5rem'] },
];

/** The preset with this id; unknown ids use "moderate". */
export function getRadiusPreset(id: string | undefined): RadiusPreset {
  return RADIUS_PRESETS.find((p) => p.id === id) ?? RADIUS_PRESETS[1];
}
