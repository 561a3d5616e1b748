// What the generated tests share: a fixed seed, so that a failure comes back on the next run, and a
// number of cases that PELLISAR_PROPERTY_RUNS raises for a longer hunt.

export const propertySeed = 20261230;

export function propertyRuns(n: number): number {
  return Number(process.env.PELLISAR_PROPERTY_RUNS) || n;
}
