/**
 * Whether the cursor sits inside a formula still being typed on this line: an
 * odd number of "$$" before it, or (those aside) an odd number of "$".
 * Replacement rules stay out of formulas, where "x^2" and "a->b" are LaTeX.
 * An escaped "\$" is a dollar sign, not a delimiter.
 */
export function insideOpenMath(textBefore: string): boolean {
  const line = textBefore.slice(textBefore.lastIndexOf('\n') + 1).replace(/\\\$/g, '');
  const displays = line.split('$$').length - 1;
  if (displays % 2 === 1) return true;
  const singles = line.replace(/\$\$/g, '').split('$').length - 1;
  return singles % 2 === 1;
}
