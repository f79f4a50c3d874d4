// Compiles the generated service code with the wire-checking traits in scope.
#include "ostrel/proto/gitclient.h"
#include "gitclient.grpc.pb.cc"
