#include "execution/TextCodec.h"
