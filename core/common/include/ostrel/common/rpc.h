// Temporary umbrella over the split RPC headers, for code not yet switched to them; include
// rpc/token.h, rpc/channels.h or rpc/servers.h instead.
#pragma once

#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/common/rpc/token.h"
