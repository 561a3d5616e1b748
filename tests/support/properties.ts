// How many cases a generated test draws, and from which seed: a bounded number in `./dev test`,
// and as many as PELLISAR_PROPERTY_RUNS asks for in a longer run.

export const propertySeed = 20261230;

export function propertyRuns(n: number): number {
  return Number(process.env.PELLISAR_PROPERTY_RUNS) || n;
}
