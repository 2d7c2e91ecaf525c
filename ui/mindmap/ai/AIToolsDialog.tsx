import { useRef, useState } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import { applyGoalMap, autoConnect, expandAll, generateGoalMap, goalConfirmText, qualityAudit, reorganise, type ToolDeps } from './ops';

type Tab = 'expand' | 'connect' | 'reorganise' | 'goal' | 'audit';

const TABS: ReadonlyArray<{ id: Tab; title: string; button: string; progress: string; minNodes: number }> = [
  { id: 'expand', title: '🧠 Smart Expand All', button: 'Expand All Nodes with AI', progress: 'AI Expanding...', minNodes: 1 },
  { id: 'connect', title: '🔗 Auto-Connect', button: 'Discover Smart Connections', progress: 'Finding Connections...', minNodes: 3 },
  { id: 'reorganise', title: '✨ AI Reorganize', button: 'Reorganize with AI', progress: 'Reorganizing...', minNodes: 5 },
  { id: 'goal', title: '🎯 Goal-Oriented Generation', button: 'Generate Complete Mindmap', progress: 'Generating Mindmap...', minNodes: 0 },
  { id: 'audit', title: '📊 Quality Audit', button: 'Run Quality Audit', progress: 'Analyzing...', minNodes: 1 },
];

interface Card {
  ok: boolean;
  title: string;
  lines: string[];
  stats?: Array<[string, number | string]>;
}

export interface AIToolsDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  deps: ToolDeps;
  nodeCount: number;
  /** Shows a report (the audit's, the reorganisation's) as text. */
  showReport(text: string): void;
}

/** "AI-Powered Mindmap Tools": five tabs, one action running at a time; results and failures as cards. */
export function AIToolsDialog({ open, onOpenChange, deps, nodeCount, showReport }: AIToolsDialogProps) {
  const [tab, setTab] = useState<Tab>('expand');
  const [running, setRunning] = useState<Tab | null>(null);
  const [card, setCard] = useState<Card | null>(null);
  const [goal, setGoal] = useState('');
  const stop = useRef<AbortController | null>(null);

  const enabled = (t: (typeof TABS)[number]) => running === null && (t.id === 'goal' ? goal.trim() !== '' : nodeCount >= t.minNodes);

  const run = async (t: Tab) => {
    const controller = new AbortController();
    stop.current = controller;
    setRunning(t);
    setCard(null);
    try {
      const next = await perform(t, controller.signal);
      if (next) setCard(next);
    } catch (error) {
      console.error('AI Action failed:', error);
      setCard({ ok: false, title: '❌ AI Action Failed', lines: ['AI action failed. Please try again.', error instanceof Error ? error.message : String(error), 'Please try again', 'Check your AI API configuration'] });
    } finally {
      stop.current = null;
      setRunning(null);
    }
  };

  const perform = async (t: Tab, signal: AbortSignal): Promise<Card | null> => {
    switch (t) {
      case 'expand': {
        const r = await expandAll(deps, signal);
        if (r.created === 0 && !r.stopped) return { ok: true, title: '🎯 Nothing to expand', lines: ['All nodes already have sufficient children! 🎯'] };
        return {
          ok: true,
          title: '🎉 Smart Expand Complete!',
          lines: ['AI successfully expanded your mindmap nodes.', ...(r.stopped ? ['Stopped: what was created so far was kept.'] : []), ...(r.failed ? [`${r.failed} nodes could not be expanded.`] : [])],
          stats: [
            ['Nodes Expanded', r.expanded],
            ['New Nodes Created', r.created],
          ],
        };
      }
      case 'connect': {
        const r = await autoConnect(deps, signal);
        if (r.message) return { ok: true, title: '🔗 Auto-Connect', lines: [r.message] };
        return { ok: true, title: '🔗 Smart Connections Added!', lines: ['AI discovered meaningful relationships between your nodes.', 'New connections are drawn as dashed blue lines.'], stats: [['Connections Added', r.added]] };
      }
      case 'reorganise': {
        showReport(await reorganise(deps, signal));
        return { ok: true, title: '✨ Mindmap Reorganized!', lines: ['AI analyzed your mindmap structure.', 'Review the suggestions to improve it.'] };
      }
      case 'goal': {
        const result = await generateGoalMap(deps, goal, signal);
        if (!window.confirm(goalConfirmText(result))) return null;
        if (!(await applyGoalMap(deps, result))) return null;
        return { ok: true, title: '🎯 Mindmap Generated!', lines: ['AI created a complete mindmap for your goal.', 'It is laid out as a tree.'], stats: [['Nodes Created', result.nodes.length]] };
      }
      case 'audit': {
        showReport(await qualityAudit(deps, signal));
        return { ok: true, title: '📊 Quality Audit Complete!', lines: ['AI reviewed your mindmap.', 'See the report for the score, issues and suggestions.'] };
      }
    }
  };

  const current = TABS.find((t) => t.id === tab)!;
  const n = nodeCount;
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog-content mm-studio-dialog mm-ai-tools" aria-describedby={undefined}>
          <Dialog.Title className="dialog-title">AI-Powered Mindmap Tools</Dialog.Title>
          <div role="tablist" aria-label="AI tools" className="mm-ai-tabs">
            {TABS.map((t) => (
              <button key={t.id} type="button" role="tab" aria-selected={tab === t.id} disabled={running !== null && running !== t.id} onClick={() => setTab(t.id)}>
                {t.title}
              </button>
            ))}
          </div>
          <div role="tabpanel" aria-label={current.title} className="mm-ai-panel">
            {tab === 'expand' ? (
              <ul className="mm-ai-preview">
                <li>{n} nodes will be expanded</li>
                <li>~{Math.round(2.5 * n * 10) / 10} new nodes will be created</li>
              </ul>
            ) : null}
            {tab === 'connect' ? <p className="mm-ai-preview">Will suggest {Math.min(5, Math.floor(n / 2))} new connections</p> : null}
            {tab === 'goal' ? <textarea aria-label="Goal" rows={4} value={goal} placeholder="e.g., Launch a mobile app in six months" onChange={(e) => setGoal(e.target.value)} /> : null}
            <div className="mm-ai-actions">
              <button type="button" className="mm-ai-run" disabled={!enabled(current)} onClick={() => void run(current.id)}>
                {running === current.id ? current.progress : current.button}
              </button>
              {running === 'expand' && current.id === 'expand' ? (
                <button type="button" onClick={() => stop.current?.abort()}>
                  Stop
                </button>
              ) : null}
            </div>
            {running !== null ? <p role="status">AI is working its magic...</p> : null}
            {card ? (
              <div className={`mm-ai-card${card.ok ? '' : ' is-failure'}`} role={card.ok ? 'status' : 'alert'} data-testid="ai-result-card">
                <div className="mm-ai-card-title">{card.title}</div>
                {card.lines.map((line, i) => (
                  <div key={i}>{line}</div>
                ))}
                {card.stats ? (
                  <dl>
                    {card.stats.map(([name, value]) => (
                      <div key={name}>
                        <dt>{name}</dt>
                        <dd>{value}</dd>
                      </div>
                    ))}
                  </dl>
                ) : null}
              </div>
            ) : null}
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
