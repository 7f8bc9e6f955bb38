#include "RunCommandLine.h"
