#include "execution/Conversions.h"
