#include "execution/FormKey.h"
