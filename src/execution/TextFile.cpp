#include "execution/TextFile.h"
