#include "host/demo/hostbuilder.h"
