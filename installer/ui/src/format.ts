// How sizes and progress read on the installer's screens.

/** Gibibytes with one decimal, "12,3" style numbers being left to the locale of the page. */
export function freeSpaceText(gigabytes: number): string {
  return `${gigabytes.toFixed(1)} ГБ`;
}

/** What the payload needs; anything below 50 MB shows as 0.05 so that it never reads as nothing. */
export function requiredSpaceText(gigabytes: number): string {
  return `~${Math.max(gigabytes, 0.05).toFixed(2)} ГБ`;
}

export function percentText(percent: number): string {
  return `${Math.round(percent)}%`;
}

/** The bar's width: the percentage as it is, held to the track. */
export function barWidth(percent: number): string {
  return `${Math.min(Math.max(percent, 0), 100)}%`;
}
