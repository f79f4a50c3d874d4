// Review inbox and agent activity report over a long loaded history, run by hand:
// `npx vitest bench --run bench/reviewActivity.bench.tsx`.
// 100,000 history entries (one in 40 machine-authored) in the history store. First paint of the
// review inbox and of the activity report against a plain component that goes over the same array
// once and draws the same rows or tiles as bare markup (the DOM of a few icons costs jsdom far more
// than a browser, so both sides draw it): target at most 2 times the plain one. Then the agent
// panel's 5 s runtime poll answering what is already shown: the panel's renders during ten such
// ticks are counted (target: none), and one tick is timed.
import { act, Profiler } from 'react';
import { createRoot } from 'react-dom/client';
import { IntlProvider } from 'react-intl';
import { bench, describe } from 'vitest';
import english from '../src/shared/locale/messages/en.json';
import { useAgentControl } from '../src/agents/agentControlStore';
import { Bot } from 'lucide-react';
import { AgentActivityReport, AgentControlPanel } from '../src/agents/activity/AgentControlPanel';
import type { HistoryEntry } from '../src/session/history/historyEntries';
import { useHistory } from '../src/session/history/historyStore';
import { ReviewInbox } from '../src/review/ReviewStageContent';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const SAMPLES = { time: 0, iterations: 20, warmupTime: 0, warmupIterations: 2 };
const ENTRIES = 100_000;

const entries: HistoryEntry[] = Array.from({ length: ENTRIES }, (_, index) => ({
  id: index.toString(16).padStart(40, '0'),
  summary: `change ${index}`,
  refs: [],
  parents: index + 1 < ENTRIES ? [(index + 1).toString(16).padStart(40, '0')] : [],
  isMerge: false,
  timestamp: 1_700_000_000_000 - index * 1000,
  isWip: false,
  isAiAuthored: index % 40 === 0,
  ...(index % 40 === 0 ? { aiSignature: 'Co-authored-by: agent' } : {}),
}));

// What the application answers for the runtime: a session and 60 audited events.
const runtime = {
  serverStatus: 'read_only',
  serverMessage: 'MCP sidecar is bundled.',
  policy: { readOnlyAutoRun: true, preferSemanticDiffs: true },
  sessions: [{ id: 'sidecar', agentName: 'Ostrel MCP sidecar', repoScope: 'repoPath clients', status: 'read_only', sidecarResolved: true }],
  auditEvents: Array.from({ length: 60 }, (_, index) => ({
    id: `event-${index}`,
    tool: index % 5 === 0 ? 'operation.preview.merge' : 'repo.status',
    summary: 'audited call',
    timestamp: 1_700_000_000_000 + index,
    result: index % 7 === 0 ? 'blocked' : 'success',
    eventType: 'tool_call',
    approval: index % 5 === 0 ? 'approved' : 'not_required',
    checkpointId: index % 5 === 0 ? `checkpoint-${index % 3}` : undefined,
  })),
};
window.__OSTREL_BRIDGE__ = {
  invoke: (name: string) => Promise.resolve(name === 'rpc_agent_mcp_get_runtime' ? runtime : null),
  listen: () => () => {},
};

const inIntl = (node: React.ReactNode) => (
  <IntlProvider locale="en" messages={english} onError={() => {}}>
    {node}
  </IntlProvider>
);

/** The inbox's yardstick: one filter over the array, the first eight rows and the rest counted. */
function PlainMachineCommits({ list }: { list: readonly HistoryEntry[] }) {
  const found = list.filter((entry) => !entry.isWip && entry.isAiAuthored);
  return (
    <ul>
      {found.slice(0, 8).map((entry) => (
        <li key={entry.id}>
          <span>
            <Bot size={10} aria-hidden="true" />
            AI
          </span>
          <span>{entry.id.slice(0, 7)}</span>
          <span title={entry.summary}>{entry.summary}</span>
          <button type="button">Reveal in graph</button>
        </li>
      ))}
      <li>{found.length - 8} more</li>
    </ul>
  );
}

/** The report's yardstick: one pass over the events and one over the array, six tiles. */
function PlainReport({
  events,
  list,
}: {
  events: readonly { result: string; eventType: string; approval: string; checkpointId?: string }[];
  list: readonly HistoryEntry[];
}) {
  let calls = 0;
  let blocked = 0;
  let approved = 0;
  let denied = 0;
  const checkpoints = new Set<string>();
  for (const event of events) {
    if (event.eventType === 'tool_call' && event.result === 'success') calls++;
    if (event.result === 'blocked' || event.eventType === 'write_block') blocked++;
    if (event.approval === 'approved') approved++;
    if (event.approval === 'denied') denied++;
    if (event.checkpointId) checkpoints.add(event.checkpointId);
  }
  let commits = 0;
  let ai = 0;
  for (const entry of list) {
    if (entry.isWip) continue;
    commits++;
    if (entry.isAiAuthored) ai++;
  }
  const tiles: Array<[string, string]> = [
    ['Audited agent tool calls', String(calls)],
    ['Blocked at the boundary', String(blocked)],
    ['Write proposals approved', String(approved)],
    ['Proposals rejected', String(denied)],
    ['Restore points captured', String(checkpoints.size)],
    ['Machine-authored commits in the loaded history', `${ai}/${commits} (${Math.round((ai / commits) * 100)}%)`],
  ];
  return (
    <section>
      {tiles.map(([label, value]) => (
        <div key={label}>
          <div>{label}</div>
          <span>{value}</span>
        </div>
      ))}
    </section>
  );
}

// One page with its translations loaded, as in the application: each sample mounts a view into it
// and takes it out again.
const page = createRoot(document.createElement('div'));
function paint(node: React.ReactNode) {
  act(() => page.render(inIntl(node)));
  act(() => page.render(inIntl(null)));
}

describe('review inbox over 100,000 loaded history entries', async () => {
  useHistory.setState({ repoId: 'bench', entries });
  bench('plain: machine-authored rows from one filter', () => paint(<PlainMachineCommits list={useHistory.getState().entries} />), SAMPLES);
  bench('review inbox first paint', () => paint(<ReviewInbox />), SAMPLES);
});

describe('activity report over 100,000 loaded history entries', async () => {
  useHistory.setState({ repoId: 'bench', entries });
  await useAgentControl.getState().loadRuntime();
  bench(
    'plain: report tiles from one pass',
    () => paint(<PlainReport events={useAgentControl.getState().auditEvents} list={useHistory.getState().entries} />),
    SAMPLES,
  );
  bench('activity report first paint', () => paint(<AgentActivityReport />), SAMPLES);
});

describe('runtime poll that changes nothing', async () => {
  useHistory.setState({ repoId: 'bench', entries });
  await useAgentControl.getState().loadRuntime();
  const container = document.createElement('div');
  const root = createRoot(container);
  let renders = 0;
  act(() =>
    root.render(
      inIntl(
        <Profiler id="panel" onRender={() => void renders++}>
          <AgentControlPanel />
        </Profiler>,
      ),
    ),
  );
  await act(async () => {});
  const before = renders;
  for (let tick = 0; tick < 10; tick++) await act(() => useAgentControl.getState().loadRuntime());
  console.log(`agent panel renders during 10 unchanged runtime polls over ${ENTRIES} entries: ${renders - before}`);

  bench(
    'one unchanged runtime poll with the panel shown',
    async () => {
      await act(() => useAgentControl.getState().loadRuntime());
    },
    SAMPLES,
  );
});
