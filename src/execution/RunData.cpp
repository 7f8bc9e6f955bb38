#include "execution/RunData.h"
