#include "execution/PageScripts.h"
