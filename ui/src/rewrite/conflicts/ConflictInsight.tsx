// The AI's note on the selected conflict: an explanation of one side, or what its resolution did
// and how sure it is.
import { useIntl } from 'react-intl';
import { WrittenText } from '../../shared/DataText';
import type { Insight } from './conflictActions';

export function ConflictInsight({ insight, testId }: { insight: Insight; testId: string }) {
  const intl = useIntl();
  return (
    <div data-testid={testId} className="rounded-lg border border-accent/50 p-3 text-xs">
      <p className="font-semibold">{insight.title}</p>
      {insight.confidence !== undefined ? (
        <p className="text-text-muted">
          {intl.formatMessage({ id: 'mergeFlow.confidence', defaultMessage: 'Confidence {percent}%' }, { percent: Math.round(insight.confidence * 100) })}
        </p>
      ) : null}
      <p className="whitespace-pre-wrap">
        <WrittenText>{insight.body}</WrittenText>
      </p>
    </div>
  );
}
