#include "execution/WebEngineBrowser.h"
