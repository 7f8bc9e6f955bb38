#include "execution/ErrorLog.h"
