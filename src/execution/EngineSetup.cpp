#include "execution/EngineSetup.h"
