import { describe, expect, test } from 'vitest';
import { barWidth, freeSpaceText, percentText, requiredSpaceText } from './format';

describe('the installer screens', () => {
  test.each([
    [freeSpaceText(12.34), '12,3 ГБ'],
    [requiredSpaceText(0.01), '~0,05 ГБ'],
    [requiredSpaceText(0.09765625), '~0,10 ГБ'],
    [percentText(42.857), '43%'],
    [barWidth(42.857), '42.857%'],
    [barWidth(140), '100%'],
  ])('show %s as %s', (shown, expected) => expect(shown).toBe(expected));
});
