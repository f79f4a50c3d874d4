// The one include for gitclient.v1 messages, stubs and service bases.
#pragma once

#include "gitclient.pb.h"
#include "ostrel/proto/traits.h"
#include "gitclient.grpc.pb.h"
