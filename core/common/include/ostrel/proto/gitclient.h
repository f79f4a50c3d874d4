// The one include for gitclient.v1 service stubs and bases (and, through messages.h, the
// messages). Code that only handles messages includes ostrel/proto/messages.h.
#pragma once

#include "ostrel/proto/messages.h"
#include "gitclient.grpc.pb.h"
