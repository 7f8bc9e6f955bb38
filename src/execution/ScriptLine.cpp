#include "execution/ScriptLine.h"
