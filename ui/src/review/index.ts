// What the review feature offers the rest of the page; everything else in the folder is its own.
export { ReviewStageContent } from './ReviewStageContent';
