#include "execution/SettingsStore.h"
