#include "execution/RunEnvironment.h"
