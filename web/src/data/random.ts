// A whole number from lower to upper, both included, drawn uniformly.
export function randomInt(lower: number, upper: number, random: () => number = Math.random): number {
  return lower + Math.floor(random() * (upper - lower + 1));
}
