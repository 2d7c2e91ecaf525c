import { describe, expect, it } from 'vitest';
import { ImageSuggestionService, codeSum, keywordsOf, pictureSeed, themePhrase } from './ImageSuggestionService';

describe('image suggestions', () => {
  it.each([
    ['Rockets, rockets and ROCKETS! Fuel the rocket engines; engines need fuel.', ['rockets', 'fuel', 'engines']],
    ['The cat sat on the mat', []],
    ['Budget budget, planning', ['budget', 'planning']],
    ['these those which would', []],
  ])('keywords of %j', (text, words) => {
    expect(keywordsOf(text)).toEqual(words);
  });

  it.each([
    ['night-sky', 'night sky stars galaxy'],
    ['aurora', 'aurora borealis northern lights'],
    ['modern', 'modern architecture minimal'],
    ['modern-beautiful', 'abstract gradient'],
    ['constructor', 'abstract gradient'],
  ])('theme %s searches %s', (id, phrase) => {
    expect(themePhrase(id)).toBe(phrase);
  });

  it('seeds from the query code sum plus 100 per picture, below 1000', () => {
    expect(codeSum('ab')).toBe(195);
    expect([0, 1, 8, 9].map((i) => pictureSeed('ab', i))).toEqual([195, 295, 995, 95]);
  });

  it('without a photo service, draws twelve pictures locally with only ids and seeds derived from the words', () => {
    const service = new ImageSuggestionService({ now: () => 7 });
    const list = service.suggestForText('a cat on the mat');
    expect(list).toHaveLength(12);
    expect(list[0].id).toBe(`picsum-${codeSum('presentation')}-7-0`);
    for (const picture of list) {
      expect(picture.url.startsWith('data:image/svg+xml')).toBe(true);
      expect(decodeURIComponent(picture.url)).not.toContain('presentation');
    }
    expect(service.suggestForTheme('oasis')).toHaveLength(6);
  });

  it('with a photo service, sends the numeric seed and sizes only', () => {
    const service = new ImageSuggestionService({ photoServiceBase: 'https://photos.example/', now: () => 7 });
    const [first] = service.suggestForText('Secret merger with Globex corporation');
    expect(first.url).toBe(`https://photos.example/seed/${pictureSeed('secret merger globex', 0)}/1200/800`);
    expect(first.thumbnail).toMatch(/^https:\/\/photos\.example\/seed\/\d+\/400\/300$/);
  });

  it('a plain-http photo service is not used', () => {
    const [first] = new ImageSuggestionService({ photoServiceBase: 'http://photos.example' }).suggestForText('words here please');
    expect(first.url.startsWith('data:image/svg+xml')).toBe(true);
  });
});
