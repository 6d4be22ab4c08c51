// The command line may use the host.
#include "host/paths.h"
#include "cli/commands.h"
