import { describe, expect, it } from 'vitest';
import { advance, clampPace, glideStep, IDLE_PACE, paceProgress, playPause, resetPace, skipWords, stepMs } from './autoPace';

const three = { ...IDLE_PACE, active: true, count: 3 };

describe('auto pace', () => {
  it('starts at the first word, steps and pauses on the last', () => {
    let s = playPause(three);
    expect(s).toMatchObject({ index: 0, paused: false });
    s = advance(s);
    expect(s).toMatchObject({ index: 1, paused: false });
    s = advance(s);
    expect(s).toMatchObject({ index: 2, paused: true });
    expect(advance(s)).toBe(s);
    expect(paceProgress(s)).toBe(1);
    // Play again at the end starts over.
    expect(playPause(s)).toMatchObject({ index: 0, paused: false });
  });

  it('pauses and resumes where it was, skips within the words and resets', () => {
    const running = { ...three, count: 100, index: 10, paused: false };
    expect(playPause(running)).toMatchObject({ index: 10, paused: true });
    expect(playPause({ ...running, paused: true })).toMatchObject({ index: 10, paused: false });
    expect(skipWords(running, 20).index).toBe(30);
    expect(skipWords(running, -20).index).toBe(0);
    expect(skipWords({ ...running, index: 95 }, 20).index).toBe(99);
    expect(resetPace(running)).toMatchObject({ index: -1, paused: true });
    expect(paceProgress(resetPace(running))).toBe(0);
  });

  it('does nothing without words', () => {
    expect(playPause(IDLE_PACE)).toBe(IDLE_PACE);
    expect(skipWords(IDLE_PACE, 20)).toBe(IDLE_PACE);
  });

  it('takes 60000 / wpm ms a word within 50..900 wpm', () => {
    expect(stepMs(200)).toBe(300);
    expect([25, 50, 475, 900, 925].map(clampPace)).toEqual([50, 50, 475, 900, 900]);
  });

  it('glides 18 % of the way each frame and stops within half a pixel', () => {
    expect(glideStep(0, 100)).toBeCloseTo(18);
    expect(glideStep(100, 0)).toBeCloseTo(82);
    expect(glideStep(99.6, 100)).toBe(100);
    let y = 0;
    let frames = 0;
    while (y !== 500 && frames < 100) {
      y = glideStep(y, 500);
      frames++;
    }
    expect(y).toBe(500);
    expect(frames).toBeLessThan(50);
  });
});
