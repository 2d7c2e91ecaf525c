import { describe, expect, it } from 'vitest';
import { cleanDiagramCode } from './cleanDiagramCode';

describe('cleanDiagramCode', () => {
  it.each([
    ['prose before the diagram', 'Here is the flow we agreed on:\nflowchart TD\n  A-->B', 'flowchart TD\n  A-->B'],
    ['several prose lines', 'Intro\nMore intro\n\nsequenceDiagram\n  A->>B: hi', 'sequenceDiagram\n  A->>B: hi'],
    ['keyword in any case', 'text\nGRAPH LR\n  A-->B', 'GRAPH LR\n  A-->B'],
    ['indented keyword', 'text\n   pie title Pets\n  "Dogs" : 3', 'pie title Pets\n  "Dogs" : 3'],
    ['init directive first', 'note\n%%{init: {"theme": "dark"}}%%\nflowchart TD\n  A-->B', '%%{init: {"theme": "dark"}}%%\nflowchart TD\n  A-->B'],
    ['no keyword anywhere', 'just words\nA-->B', 'just words\nA-->B'],
    ['keyword already first', 'flowchart TD\n  A-->B', 'flowchart TD\n  A-->B'],
    ['trailing title key', 'flowchart TD\n  A-->B\ntitle: x', 'flowchart TD\n  A-->B'],
    ['trailing keys and blanks', 'flowchart TD\n  A-->B\n\ntags: [a]\nTITLE : y\n\n', 'flowchart TD\n  A-->B'],
    ['every front-matter key', 'graph LR\nA-->B\ndescription: d\nrobots: r\nlang: en\ndir: ltr\nbreaks: true\nGA: 1\ndisqus: x\nslideOptions: {}\ntype: slide', 'graph LR\nA-->B'],
    ['key-like line inside the diagram stays', 'gantt\ntitle: Plan\n  section A\n  Task :a1, 2024-01-01, 1d', 'gantt\ntitle: Plan\n  section A\n  Task :a1, 2024-01-01, 1d'],
    ['other trailing key stays', 'flowchart TD\n  A-->B\nauthor: me', 'flowchart TD\n  A-->B\nauthor: me'],
    ['carriage returns', 'prose\r\nflowchart TD\r\n  A-->B\r\ntitle: x\r\n', 'flowchart TD\n  A-->B'],
    ['empty', '', ''],
  ])('%s', (_name, code, expected) => {
    expect(cleanDiagramCode(code)).toBe(expected);
  });
});
