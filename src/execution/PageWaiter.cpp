#include "execution/PageWaiter.h"
