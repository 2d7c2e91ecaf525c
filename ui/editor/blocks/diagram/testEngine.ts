import type { DiagramEngine } from './renderer';

/** A render the test decides when and how to finish. */
export interface PendingRender {
  id: string;
  text: string;
  resolve(svg?: string): void;
  reject(error: Error): void;
}

/**
 * A stand-in for the diagram renderer (which needs a layout engine jsdom does
 * not have). Like the real one it adds scratch elements to the page while it
 * draws; finishing a render is left to the test.
 */
export function createTestEngine() {
  const pending: PendingRender[] = [];
  const configs: unknown[] = [];
  let active = 0;
  let maxActive = 0;
  const engine: DiagramEngine = {
    initialize(config) {
      configs.push(config);
    },
    render(id, text) {
      active++;
      maxActive = Math.max(maxActive, active);
      const scratch = document.createElement('div');
      scratch.id = `d${id}`;
      scratch.innerHTML = `<div class="mermaid"><svg id="${id}"></svg></div>`;
      document.body.append(scratch);
      return new Promise((resolve, reject) => {
        pending.push({
          id,
          text,
          resolve: (svg = `<svg id="${id}" width="120" height="60"><g class="node"><rect></rect><foreignObject><div><span>${text.split('\n')[0]}</span></div></foreignObject></g><path d="M0 0L10 10"></path></svg>`) => {
            active--;
            scratch.remove();
            resolve({ svg });
          },
          reject: (error) => {
            active--;
            reject(error);
          },
        });
      });
    },
  };
  return {
    engine,
    pending,
    configs,
    get maxActive() {
      return maxActive;
    },
  };
}

/** Lets every queued promise callback run. */
export async function settle(rounds = 10): Promise<void> {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
}
