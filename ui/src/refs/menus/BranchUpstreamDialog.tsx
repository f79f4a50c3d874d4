// Choosing the remote branch a local branch tracks. Without remote branches it offers to fetch
// them, or, without remotes, to add one. Whether a saved account serves the chosen remote is shown
// for information only: setting an upstream needs no login.
import { BUTTON_ACCENT, BUTTON_NEUTRAL, DetailRows, ErrorBox, InfoBoxes, RiskLevelRow } from '../../shared/dialogs/DialogSections';
import { ModalShell } from '../../shared/dialogs/ModalShell';
import { shownRef } from './refOperations';
import { UPSTREAM_TEXT as M } from './branchUpstreamText';
import { UpstreamAccountPanel } from './UpstreamAccountPanel';
import { UpstreamChoice } from './UpstreamChoice';
import { useBranchUpstream, type BranchUpstreamDialogProps } from './useBranchUpstream';

export function BranchUpstreamDialog(props: BranchUpstreamDialogProps) {
  const { isOpen, branchName, currentUpstream, hasRemotes, onClose } = props;
  const upstream = useBranchUpstream(props);
  const { f, selected, submitting, anyRemoteBranch } = upstream;

  return (
    <ModalShell
      isOpen={isOpen}
      onClose={() => !submitting && onClose()}
      title={f(M.title)}
      description={branchName ? f(M.description, { branch: branchName }) : f(M.descriptionGeneric)}
      badge={f(M.badge)}
      size="xl"
      closeDisabled={submitting}
      footer={
        <>
          <button type="button" className={BUTTON_NEUTRAL} disabled={submitting} onClick={onClose}>
            {f(M.cancel)}
          </button>
          <button type="submit" form="branch-upstream-form" className={BUTTON_ACCENT} disabled={submitting || !selected}>
            {submitting ? f(M.submitting) : f(M.submit)}
          </button>
        </>
      }
    >
      <form id="branch-upstream-form" onSubmit={upstream.submit} noValidate className="flex flex-col gap-3 text-sm">
        <RiskLevelRow caption={f(M.risk)} level="low" />
        <DetailRows
          details={[
            { label: f(branchName ? M.branch : M.currentBranch), value: branchName || f(M.none) },
            { label: f(M.current), value: shownRef(currentUpstream, f(M.none)) },
            { label: f(M.selected), value: shownRef(selected, f(M.none)) },
          ]}
        />
        {anyRemoteBranch ? <UpstreamAccountPanel f={f} account={upstream.account} selected={selected} onOpenRemoteManager={props.onOpenRemoteManager} /> : null}
        <UpstreamChoice
          f={f}
          anyRemoteBranch={anyRemoteBranch}
          hasRemotes={hasRemotes}
          search={upstream.search}
          onSearch={upstream.setSearch}
          remoteBranches={upstream.remoteBranches}
          selected={selected}
          onSelect={upstream.setSelected}
          fetching={upstream.fetching}
          onFetch={upstream.fetchRemotes}
          onOpenRemoteManager={props.onOpenRemoteManager}
        />
        <InfoBoxes boxes={[{ title: f(M.after), tone: 'info', items: [f(M.after1), f(M.after2), f(M.after3)] }]} />
        {upstream.error ? <ErrorBox>{upstream.error}</ErrorBox> : null}
      </form>
    </ModalShell>
  );
}
