// What a push is asked to send, shared by the sync store and the reading of a failed push.
export interface PushOptions {
  remote?: string;
  branch?: string;
  force?: boolean;
  setUpstream?: boolean;
  pushTags?: boolean;
  tag?: string;
  deleteRemoteTag?: boolean;
}
