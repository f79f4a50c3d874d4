// The security mode: trust and signing, commit policy, the credentials vault and the hooks, one
// block each with the element id the side panel scrolls to.
import { useIntl } from 'react-intl';
import { useBridgeAvailable } from '../../shared/contexts';
import { VaultSection } from '../../remote';
import { HooksSection } from '../../security';
import { PolicySection } from '../../security';
import { TrustSection } from '../../security';

export function SecurityStageContent() {
  const intl = useIntl();
  const bridgeReady = useBridgeAvailable();
  return (
    <div className="h-full overflow-y-auto" data-testid="security-stage">
      <div className="mx-auto flex max-w-6xl flex-col gap-6 p-6 text-text">
        <h2 className="text-xl font-semibold">{intl.formatMessage({ id: 'app.mode.security', defaultMessage: 'Security' })}</h2>
        <div id="sec-trust">
          <TrustSection bridgeReady={bridgeReady} />
        </div>
        <div id="sec-policies">
          <PolicySection bridgeReady={bridgeReady} />
        </div>
        <div id="sec-credentials">
          <VaultSection bridgeReady={bridgeReady} />
        </div>
        <div id="sec-hooks">
          <HooksSection bridgeReady={bridgeReady} />
        </div>
      </div>
    </div>
  );
}
