// Review sheets for the browser tests: every file icon, the navigation icons and the avatar sizes;
// data in running text, as a right-to-left locale shows it; the side panels and a plug-in text.
import { useIntl } from 'react-intl';
import { Avatar } from '../../../src/shared/avatars/Avatar';
import { FileIcon } from '../../../src/shared/fileIcons/FileIcon';
import { FILE_ICON_TABLE } from '../../../src/shared/fileIcons/fileIconTable';
import { LtrData, WrittenText } from '../../../src/shared/DataText';
import { NAV_ICON_KINDS, SidePanelNavIcon } from '../../../src/frame/sidePanel/navIcons';
import { OpsSidePanelContent, SecuritySidePanelContent } from '../../../src/frame/sidePanel/SidePanelContents';

export function IconSheet() {
  const names = Object.keys(FILE_ICON_TABLE).map((key) => (key.includes('.') || key === 'dockerfile' ? key : `file.${key}`));
  return (
    <div data-sheet="icons" className="flex flex-col gap-4 bg-bg p-4 text-text">
      <div className="grid grid-cols-6 gap-2 text-xs">
        {[...names, 'noext', 'Dockerfile.dev'].map((name) => (
          <span key={name} className="flex items-center gap-1.5">
            <FileIcon name={name} />
            <LtrData>{name}</LtrData>
          </span>
        ))}
        <span className="flex items-center gap-1.5">
          <FileIcon name="libs/core" isSubmodule />
          <LtrData>submodule</LtrData>
        </span>
      </div>
      <div className="flex gap-3">
        {NAV_ICON_KINDS.map((kind) => (
          <span key={kind} className="flex flex-col items-center gap-1 text-xs">
            <SidePanelNavIcon kind={kind} />
            {kind}
          </span>
        ))}
      </div>
      <div className="flex items-center gap-3">
        {['', 'abc', 'gpg', 'ada lovelace', 'x509', '😀 smile', 'Grace Hopper'].map((name) =>
          (['sm', 'md', 'lg'] as const).map((size) => <Avatar key={`${name}-${size}`} name={name} size={size} />),
        )}
      </div>
    </div>
  );
}

export const DATA_SAMPLES = ['src/a.ts', '+2/-3', 'foo(a, b);', 'report\u202Etxt.exe'];

export function DataSheet() {
  const intl = useIntl();
  return (
    <div data-sheet="data" className="flex gap-6 bg-bg p-4 text-text">
      <div className="flex w-64 flex-col border-e border-border">
        <SecuritySidePanelContent />
        <OpsSidePanelContent />
      </div>
      <div className="flex flex-col gap-2 text-sm">
        <p data-testid="plugin-title">{intl.formatMessage({ id: 'plugin.lens.title', defaultMessage: 'Lens default' })}</p>
        {DATA_SAMPLES.map((sample, index) => (
          <p key={sample} data-sample={index}>
            {intl.formatMessage({ id: 'app.security.nav.hooks', defaultMessage: 'Hooks' })}: <LtrData data-data={index}>{sample}</LtrData>{' '}
            <LtrData data-after={index}>abc 12</LtrData>
          </p>
        ))}
        <p>
          <WrittenText data-testid="written">Fix parser (see #12)</WrittenText>
        </p>
      </div>
    </div>
  );
}
