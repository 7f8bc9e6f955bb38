#include "execution/Replacements.h"
