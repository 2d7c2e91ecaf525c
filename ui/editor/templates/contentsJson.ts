// Mind-map and presentation templates, in the shapes those editors store.

interface MapBranch {
  label: string;
  children?: MapBranch[];
}

/** A mind map with a root in the middle and its branches laid out to the right, leaves further out. */
export function mindMapJson(root: string, branches: MapBranch[]): string {
  const nodes: { id: string; type: string; data: { label: string }; position: { x: number; y: number } }[] = [];
  const edges: { id: string; source: string; target: string }[] = [];
  nodes.push({ id: '1', type: 'mindNode', data: { label: root }, position: { x: 500, y: 300 } });
  let next = 2;
  const spread = 140;
  branches.forEach((branch, i) => {
    const id = String(next++);
    const y = 300 + (i - (branches.length - 1) / 2) * spread;
    nodes.push({ id, type: 'mindNode', data: { label: branch.label }, position: { x: 800, y } });
    edges.push({ id: `e1-${id}`, source: '1', target: id });
    (branch.children ?? []).forEach((child, j, all) => {
      const childId = String(next++);
      nodes.push({ id: childId, type: 'mindNode', data: { label: child.label }, position: { x: 1080, y: y + (j - (all.length - 1) / 2) * 44 } });
      edges.push({ id: `e${id}-${childId}`, source: id, target: childId });
    });
  });
  return JSON.stringify({ nodes, edges });
}

interface Slide {
  layout: 'title' | 'content' | 'two-column';
  content: Record<string, unknown>;
}

export function presentationJson(title: string, slides: Slide[]): string {
  return JSON.stringify({ title, slides: slides.map((slide, order) => ({ ...slide, order })) });
}

export const projectRoadmap = () =>
  mindMapJson('Project Roadmap', [
    { label: 'Discovery', children: [{ label: 'User research' }, { label: 'Requirements' }] },
    { label: 'Design', children: [{ label: 'Prototypes' }, { label: 'Review' }] },
    { label: 'Build', children: [{ label: 'Sprint 1' }, { label: 'Sprint 2' }] },
    { label: 'Launch', children: [{ label: 'Beta' }, { label: 'Release' }] },
  ]);

export const brainstorm = () =>
  mindMapJson('Central Idea', [
    { label: 'Problems', children: [{ label: 'What hurts?' }] },
    { label: 'Ideas', children: [{ label: 'Wild idea' }, { label: 'Safe idea' }] },
    { label: 'Questions', children: [{ label: 'What do we not know?' }] },
    { label: 'Next steps' },
  ]);

export const decisionTree = () =>
  mindMapJson('Decision', [
    { label: 'Option A', children: [{ label: 'Pros' }, { label: 'Cons' }, { label: 'Cost' }] },
    { label: 'Option B', children: [{ label: 'Pros' }, { label: 'Cons' }, { label: 'Cost' }] },
    { label: 'Do nothing', children: [{ label: 'Risk' }] },
  ]);

export const learningMap = () =>
  mindMapJson('Subject', [
    { label: 'Fundamentals', children: [{ label: 'Key terms' }, { label: 'Core ideas' }] },
    { label: 'Practice', children: [{ label: 'Exercises' }, { label: 'Projects' }] },
    { label: 'Resources', children: [{ label: 'Books' }, { label: 'Courses' }] },
    { label: 'Milestones' },
  ]);

export const pitchDeck = () =>
  presentationJson('Pitch Deck', [
    { layout: 'title', content: { title: '[Company name]', subtitle: '[One-line pitch]' } },
    { layout: 'content', content: { title: 'Problem', body: '- [Who has the problem]\n- [How painful it is]' } },
    { layout: 'content', content: { title: 'Solution', body: '- [What we built]\n- [Why it works]' } },
    { layout: 'content', content: { title: 'Market', body: '- [Market size]\n- [Target segment]' } },
    { layout: 'content', content: { title: 'Business model', body: '- [How we make money]' } },
    { layout: 'content', content: { title: 'Traction', body: '- [Customers, revenue, growth]' } },
    { layout: 'content', content: { title: 'Team', body: '- [Founders and key hires]' } },
    { layout: 'content', content: { title: 'The ask', body: '- [Amount and use of funds]' } },
  ]);

export const teamIntro = () =>
  presentationJson('Team Introduction', [
    { layout: 'title', content: { title: 'Meet the Team', subtitle: '[Team name]' } },
    { layout: 'content', content: { title: 'Our mission', body: '[Why the team exists]' } },
    { layout: 'two-column', content: { title: 'Who we are', left: '- [Name] — [role]', right: '- [Name] — [role]' } },
    { layout: 'content', content: { title: 'How to work with us', body: '- [Channel]\n- [Request process]' } },
  ]);

export const projectKickoff = () =>
  presentationJson('Project Kickoff', [
    { layout: 'title', content: { title: '[Project name] Kickoff', subtitle: '[Date]' } },
    { layout: 'content', content: { title: 'Why this project', body: '- [Problem]\n- [Opportunity]' } },
    { layout: 'content', content: { title: 'Goals and success measures', body: '- [Goal] — [measure]' } },
    { layout: 'content', content: { title: 'Scope', body: '- In: [item]\n- Out: [item]' } },
    { layout: 'content', content: { title: 'Timeline', body: '- [Milestone] — [date]' } },
    { layout: 'content', content: { title: 'Roles', body: '- [Name] — [role]' } },
    { layout: 'content', content: { title: 'Next steps', body: '- [Action] — [owner]' } },
  ]);
