#include "host/server/hostserver.h"
