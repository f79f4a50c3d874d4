// How the history draws: graph orientation, row density and graph style.
import { Rows3, Spline } from 'lucide-react';
import { useIntl } from 'react-intl';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { Block, Choices, GraphSketch } from './appearanceParts';
import { GRAPH_STYLE_CHOICES, HISTORY_DENSITY_CHOICES, ORIENTATION_CHOICES } from './appearanceTexts';

export function OrientationBlock() {
  const intl = useIntl();
  const orientation = useLayoutStore((state) => state.graphOrientation);
  const setOrientation = useLayoutStore((state) => state.actions.setGraphOrientation);
  return (
    <Block
      icon={<Spline size={16} />}
      title={intl.formatMessage({ id: 'appearance.graphOrientation.title', defaultMessage: 'Graph Orientation' })}
      description={intl.formatMessage({
        id: 'appearance.graphOrientation.description',
        defaultMessage: 'Choose how the commit graph is displayed relative to the commit list.',
      })}
    >
      <Choices choices={ORIENTATION_CHOICES} current={orientation} onSelect={setOrientation} />
    </Block>
  );
}

export function HistoryDensityBlock() {
  const intl = useIntl();
  const density = useLayoutStore((state) => state.historyDensity);
  const setDensity = useLayoutStore((state) => state.actions.setHistoryDensity);
  return (
    <Block
      icon={<Rows3 size={16} />}
      title={intl.formatMessage({ id: 'appearance.historyDensity.title', defaultMessage: 'History Density' })}
      description={intl.formatMessage({
        id: 'appearance.historyDensity.description',
        defaultMessage: 'Control how much vertical space each commit row takes. Compact fits more commits on screen.',
      })}
    >
      <Choices choices={HISTORY_DENSITY_CHOICES} current={density} onSelect={setDensity} />
    </Block>
  );
}

export function GraphStyleBlock() {
  const intl = useIntl();
  const style = useLayoutStore((state) => state.graphStyle);
  const setStyle = useLayoutStore((state) => state.actions.setGraphStyle);
  return (
    <Block
      icon={<Spline size={16} />}
      title={intl.formatMessage({ id: 'appearance.graphStyle.title', defaultMessage: 'Graph Style' })}
      description={intl.formatMessage({
        id: 'appearance.graphStyle.description',
        defaultMessage: 'Choose the visual rendering style for commit graph lines and nodes.',
      })}
    >
      <Choices choices={GRAPH_STYLE_CHOICES} current={style} onSelect={setStyle} preview={(value) => <GraphSketch accented={value === 'cyber'} />} />
    </Block>
  );
}
