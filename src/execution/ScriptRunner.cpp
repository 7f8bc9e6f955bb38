#include "execution/ScriptRunner.h"
