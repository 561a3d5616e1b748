// Generated tests draw their cases from a fixed seed, so a run is repeatable; PELLISAR_PROPERTY_RUNS
// asks for more cases than `./dev test` runs.

export const propertySeed = 20261230;

export function propertyRuns(n: number): number {
  return Number(process.env.PELLISAR_PROPERTY_RUNS) || n;
}
