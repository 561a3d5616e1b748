// What the generated tests share: a fixed seed, so that a run can be repeated, and the number of cases,
// which PELLISAR_PROPERTY_RUNS raises for a longer run.

export const propertySeed = 20261230;

export function propertyRuns(n: number): number {
  return Number(process.env.PELLISAR_PROPERTY_RUNS) || n;
}
