import { beforeEach, describe, expect, it } from 'vitest';
import type { ProposalBody } from '../../src/session/agents/proposals';
import { createReviewListStore } from '../../src/review/reviewListStore';
import { reviewMenuItems, type ReviewMenuTarget } from '../../src/review/reviewMenus';
import {
  checkStateLabel,
  inboxProposals,
  machineCommits,
  openableLink,
  providerFromUrl,
  reviewReadiness,
  stateLabel,
  type ReadinessInput,
} from '../../src/review/reviewModel';
import { decisionTexts, mergeRisk, reviewActionOf, shownSummary, toggled } from '../../src/review/reviewDetailModel';
import { installFakeBridge, type FakeBridge } from './fakeBridge';

const base = (patch: Partial<ReadinessInput> = {}): ReadinessInput => ({
  repoId: 'r1',
  remotes: [{ name: 'origin', urls: ['https://github.com/acme/app.git'] }],
  forgeHint: 1,
  remote: 'origin',
  accounts: { repoId: 'r1', loading: false, error: null, bindings: [{ remoteName: 'origin', providerId: 'github', host: 'github.com', credentialId: 'c1' }] },
  credentials: { loading: false, error: null, items: [] },
  ...patch,
});

describe('review readiness', () => {
  it.each([
    ['bound and matching', base(), true, 'GitHub account ready for origin.'],
    ['no repository', base({ repoId: null }), false, 'Open a repository before using PR review actions.'],
    ['unknown remote', base({ remote: 'fork' }), false, 'Remote fork is not configured for this repository.'],
    ['remote without URL', base({ remotes: [{ name: 'origin', urls: ['  '] }] }), false, 'Remote origin does not have a fetch URL yet.'],
    [
      'hint GitHub, URL GitLab',
      base({ remotes: [{ name: 'origin', urls: ['git@gitlab.com:g/app.git'] }] }),
      false,
      'Pull request provider does not match remote origin.',
    ],
    [
      'self-hosted gitlab host, hint 0',
      base({
        forgeHint: 0,
        remotes: [{ name: 'origin', urls: ['https://gitlab.corp.example/g/app'] }],
        accounts: {
          repoId: 'r1',
          loading: false,
          error: null,
          bindings: [{ remoteName: 'origin', providerId: 'gitlab', host: 'gitlab.corp.example', credentialId: 'c' }],
        },
      }),
      true,
      'GitLab account ready for origin.',
    ],
    [
      'unsupported host',
      base({ forgeHint: 0, remotes: [{ name: 'origin', urls: ['https://git.example.org/app'] }] }),
      false,
      'Remote origin is not a supported PR review beta provider.',
    ],
    [
      'bindings of another repository',
      base({ accounts: { repoId: 'r0', loading: false, error: null, bindings: [] } }),
      false,
      'Checking linked forge account for origin.',
    ],
    [
      'binding on another host',
      base({
        remotes: [{ name: 'origin', urls: ['https://github.com/acme/app.git'] }],
        accounts: {
          repoId: 'r1',
          loading: false,
          error: null,
          bindings: [{ remoteName: 'origin', providerId: 'github', host: 'github.example.com', credentialId: 'c' }],
        },
      }),
      false,
      'Linked account for origin is configured for github.example.com, but the remote points to github.com.',
    ],
    [
      'binding of another provider',
      base({
        accounts: {
          repoId: 'r1',
          loading: false,
          error: null,
          bindings: [{ remoteName: 'origin', providerId: 'gitlab', host: 'github.com', credentialId: 'c' }],
        },
      }),
      false,
      'Linked account for origin does not match the pull request provider.',
    ],
    [
      'unbound, saved account for the host',
      base({
        accounts: { repoId: 'r1', loading: false, error: null, bindings: [] },
        credentials: { loading: false, error: null, items: [{ id: 'c', label: 'work', username: 'me', kind: 1, service: 'github', host: 'github.com' }] },
      }),
      true,
      'GitHub account ready for origin. Remote is not explicitly linked yet, but a saved account exists for github.com.',
    ],
    [
      'unbound, nothing saved',
      base({ accounts: { repoId: 'r1', loading: false, error: null, bindings: [] } }),
      false,
      'Link a saved GitHub account to remote origin before using PR review actions.',
    ],
  ])('%s', (_case, input, ready, message) => {
    expect(reviewReadiness(input)).toMatchObject({ ready, message });
  });

  it.each([
    ['https://github.com/a/b', 'github'],
    ['ssh://git@ssh.dev.azure.com/v3/o/p/r', 'azure'],
    ['https://acme.visualstudio.com/p/_git/r', 'azure'],
    ['https://git.example.org/scm/bitbucket/r.git', 'bitbucket'],
    ['https://code.example.org/r', undefined],
  ])('%s belongs to %s', (url, provider) => {
    expect(providerFromUrl(url)).toBe(provider);
  });
});

describe('review inbox and labels', () => {
  const proposal = (previewId: string, body: Partial<ProposalBody> & { simulated?: boolean }) =>
    ({ previewId, operationType: 'merge', reason: previewId, ...body }) as ProposalBody & { previewId: string; simulated?: boolean };

  it('orders by risk, keeps the order of equal risks, and leaves out simulated ones', () => {
    const list = inboxProposals([
      proposal('m1', { operationType: 'merge' }),
      proposal('r-soft', { operationType: 'reset', mode: 'soft' }),
      proposal('d1', { operationType: 'discard' }),
      proposal('sim', { operationType: 'discard', simulated: true }),
      proposal('plan-hard', { operationType: 'plan', steps: [{ operationType: 'merge' }, { operationType: 'reset', mode: 'hard' }] }),
      proposal('p1', { operationType: 'patch' }),
    ]);
    expect(list.map(({ proposal: entry, risk }) => `${entry.previewId}:${risk}`)).toEqual([
      'd1:high',
      'plan-hard:high',
      'r-soft:medium',
      'p1:medium',
      'm1:low',
    ]);
  });

  it('lists eight machine-authored commits and counts the rest', () => {
    const entries = [
      { id: 'wip', isWip: true, isAiAuthored: true },
      ...Array.from({ length: 10 }, (_, index) => ({ id: `c${index}`, isWip: false, isAiAuthored: true })),
      { id: 'h', isWip: false, isAiAuthored: false },
    ];
    const { shown, more } = machineCommits(entries);
    expect(shown.map((entry) => entry.id)).toEqual(['c0', 'c1', 'c2', 'c3', 'c4', 'c5', 'c6', 'c7']);
    expect(more).toBe(2);
  });

  it.each([
    [1, true, 'Draft'],
    [1, false, 'Open'],
    [3, false, 'Merged'],
    [9, false, 'Unknown'],
  ])('state %s draft %s reads %s', (state, draft, label) => {
    expect(stateLabel(state, draft)).toBe(label);
  });

  it('maps check states outside the table to Unknown', () => {
    expect([checkStateLabel(4), checkStateLabel(7), checkStateLabel('3'), checkStateLabel(-1)]).toEqual(['Failed', 'Unknown', 'Unknown', 'Unknown']);
  });

  it.each([
    ['https://ci.example.com/run/1', 'https://ci.example.com/run/1'],
    ['http://ci.example.com/x', 'http://ci.example.com/x'],
    ['javascript:alert(1)', undefined],
    ['file:///etc/passwd', undefined],
    ['data:text/html,<b>x</b>', undefined],
    ['/relative', undefined],
    [42, undefined],
  ])('the link %j opens as %j', (url, opened) => {
    expect(openableLink(url)).toBe(opened);
  });
});

describe('review list store', () => {
  let bridge: FakeBridge;
  beforeEach(() => {
    bridge = installFakeBridge();
  });

  it('sends the filter as a state, remembers the selection per repository and restores it after a restart', async () => {
    const storage = window.localStorage;
    bridge.reply('rpc_pr_list', (args) => (args.stateFilter === 1 ? [{ id: 7, forge_hint: 1, remote: 'origin', title: 'Seven', updated_unix: 1 }] : []));
    bridge.reply('rpc_pr_view', (args) => ({
      summary: { id: args.prId, forge_hint: 1, remote: 'origin', title: 'Seven (fresh)', updated_unix: 2 },
      body: 'b',
    }));
    const first = createReviewListStore(storage);
    await first.getState().load('r1');
    expect(first.getState().selectedPrId).toBeNull();
    await first.getState().selectPr('r1', 7);
    expect(bridge.calls.find((call) => call.name === 'rpc_pr_view')?.args).toEqual({ repoId: 'r1', prId: '7', forgeHint: 1, remote: 'origin' });
    expect(first.getState().items[0].title).toBe('Seven (fresh)');

    const restarted = createReviewListStore(storage);
    await restarted.getState().load('r1');
    expect(restarted.getState().selectedPrKey).toBe('1:origin:7');
    expect(restarted.getState().detail?.body).toBe('b');

    await restarted.getState().setFilter('closed');
    expect(bridge.calls.filter((call) => call.name === 'rpc_pr_list').map((call) => call.args.stateFilter)).toEqual([1, 1, 4]);
    expect(restarted.getState().selectedPrId).toBeNull();
  });
});

describe('review menus', () => {
  const shown = (target: ReviewMenuTarget) => reviewMenuItems(target).map((item) => [item.label.defaultMessage, item.copy?.text ?? item.openUrl]);

  it.each<[string, ReviewMenuTarget, Array<[unknown, unknown]>]>([
    [
      'a pull request, the title copied as written',
      { kind: 'pr', id: 42, title: 'Fix \u202Elogin <b>' },
      [
        ['Copy PR number', '#42'],
        ['Copy PR title', 'Fix \u202Elogin <b>'],
        ['Copy review reference', 'PR #42: Fix \u202Elogin <b>'],
      ],
    ],
    [
      'a check with an https run',
      { kind: 'check', name: 'build', url: ' https://ci.example.test/run/1 ' },
      [
        ['Copy check name', 'build'],
        ['Open run details', 'https://ci.example.test/run/1'],
      ],
    ],
    ['a check whose link is a script', { kind: 'check', name: 'lint', url: 'javascript:alert(1)' }, [['Copy check name', 'lint']]],
    ['a check without a link', { kind: 'check', name: 'lint', url: undefined }, [['Copy check name', 'lint']]],
    [
      'a comment',
      { kind: 'comment', body: 'line 1\nline 2', author: 'grace' },
      [
        ['Copy comment body', 'line 1\nline 2'],
        ['Copy author name', 'grace'],
      ],
    ],
    [
      'a file',
      { kind: 'file', path: 'src/a b.ts', additions: 10, deletions: 0 },
      [
        ['Copy file path', 'src/a b.ts'],
        ['Copy stats', '+10 -0'],
      ],
    ],
  ])('%s', (_case, target, expected) => {
    expect(shown(target)).toEqual(expected);
  });
});

describe('pull request detail decisions', () => {
  const listed = [
    { id: 7, forge_hint: 1, remote: 'origin', title: 'Listed on origin', author: 'ann' },
    { id: 7, forge_hint: 1, remote: 'fork', title: 'Listed on the fork' },
  ];

  it.each([
    ['the listed one of the selected remote, overlaid by the detail', '1:fork:7', { title: 'From detail' }, { ...listed[1], title: 'From detail' }],
    ['the listed one as it is without a detail summary', '1:origin:7', undefined, listed[0]],
    ['only the id when nothing listed matches', '2:origin:7', undefined, { id: 7 }],
  ])('shows %s', (_name, key, fromDetail, expected) => {
    expect(shownSummary(listed, key, 7, fromDetail)).toEqual(expected);
  });

  it.each([
    ['comment', 'low', 'Submit comment', 2],
    ['approve', 'low', 'Submit approval', 2],
    ['request', 'medium', 'Submit request', 3],
  ] as const)('a %s decision is %s risk, confirmed by "%s"', (kind, risk, confirm, action) => {
    const texts = decisionTexts(kind, 42);
    expect(texts).toMatchObject({ risk, confirm });
    expect(texts.description).toContain('#42');
    if (kind !== 'comment') expect(reviewActionOf(kind)).toBe(action);
  });

  it.each([
    [true, 0, 0, 'high'],
    [false, 1, 0, 'medium'],
    [false, 0, 2, 'medium'],
    [false, 0, 0, 'low'],
  ] as const)('merging with bypass %s, %i violations and %i warnings is %s risk', (unsafe, violations, warnings, risk) => {
    expect(mergeRisk(unsafe, violations, warnings)).toBe(risk);
  });

  it('opens and closes one file at a time, leaving the set it was given alone', () => {
    const none = new Set<string>();
    const one = toggled(none, 'a.ts');
    expect([...toggled(one, 'b.ts')]).toEqual(['a.ts', 'b.ts']);
    expect([...toggled(one, 'a.ts')]).toEqual([]);
    expect(none.size).toBe(0);
  });
});
