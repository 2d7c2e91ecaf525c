// Unit suites share two cores with builds and browser suites. Testing Library's
// one-second default for waitFor/findBy* is a guess about machine speed, not about
// correctness: a condition that holds eventually should not fail because the
// machine was busy. Tests that need a bound tighter than this say so themselves.
// Only DOM suites use Testing Library; the others skip loading it.
if (typeof document !== 'undefined') {
  const { configure } = await import('@testing-library/dom');
  configure({ asyncUtilTimeout: 10_000 });
}

export {};
