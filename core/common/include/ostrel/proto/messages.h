// The gitclient.v1 messages with the checking wire traits, for code that builds, reads or streams
// messages but never names a service stub or base. The generated service code (ostrel/proto/
// gitclient.h) costs every translation unit that includes it several seconds of compile time.
#pragma once

#include "ostrel/proto/traits.h"
