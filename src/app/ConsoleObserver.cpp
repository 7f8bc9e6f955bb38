#include "ConsoleObserver.h"
