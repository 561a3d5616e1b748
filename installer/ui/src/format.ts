// How sizes and progress read on the installer's screens.

// Russian writes a decimal comma.
const decimal = (value: number, digits: number) => value.toFixed(digits).replace('.', ',');

/** Gibibytes with one decimal. */
export function freeSpaceText(gigabytes: number): string {
  return `${decimal(gigabytes, 1)} ГБ`;
}

/** What the payload needs; anything below 50 MB shows as 0,05 so that it never reads as nothing. */
export function requiredSpaceText(gigabytes: number): string {
  return `~${decimal(Math.max(gigabytes, 0.05), 2)} ГБ`;
}

export function percentText(percent: number): string {
  return `${Math.round(percent)}%`;
}

/** The bar's width: the percentage as it is, held to the track. */
export function barWidth(percent: number): string {
  return `${Math.min(Math.max(percent, 0), 100)}%`;
}
