// Tag kinds as whole phrases, so no screen puts the record's own English kind word into a
// translated sentence.
import type { MessageDescriptor } from '../../shared/messages';

const KIND_LABELS: Record<string, MessageDescriptor> = {
  annotated: { id: 'tagContext.kind.annotatedTag', defaultMessage: 'annotated tag' },
  lightweight: { id: 'tagContext.kind.lightweightTag', defaultMessage: 'lightweight tag' },
  signed: { id: 'tagContext.kind.signedTag', defaultMessage: 'signed tag' },
};

const KIND_VALUES: Record<string, MessageDescriptor> = {
  annotated: { id: 'tagContext.kind.annotated', defaultMessage: 'annotated' },
  lightweight: { id: 'tagContext.kind.lightweight', defaultMessage: 'lightweight' },
  signed: { id: 'tagContext.kind.signed', defaultMessage: 'signed' },
};

const TAG: MessageDescriptor = { id: 'tagContext.tag', defaultMessage: 'tag' };

/** "annotated tag" and the like; a tag without a known kind is just "tag". */
export const tagKindLabel = (kind: string | undefined): MessageDescriptor => (kind && Object.hasOwn(KIND_LABELS, kind) ? KIND_LABELS[kind] : TAG);

/** The kind alone, for a details row; a tag without a recorded kind is lightweight. */
export const tagKindValue = (kind: string | undefined): MessageDescriptor =>
  kind && Object.hasOwn(KIND_VALUES, kind) ? KIND_VALUES[kind] : KIND_VALUES.lightweight;
