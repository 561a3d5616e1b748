// The generated tests' one seed, and how many cases each draws: its own bounded number in `./dev test`,
// or PELLISAR_PROPERTY_RUNS for a longer hunt.

export const propertySeed = 20261230;

export function propertyRuns(n: number): number {
  return Number(process.env.PELLISAR_PROPERTY_RUNS) || n;
}
