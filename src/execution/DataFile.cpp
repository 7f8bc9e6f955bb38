#include "execution/DataFile.h"
