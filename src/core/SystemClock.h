#pragma once

#include "core/Clock.h"

/// The computer's own clock.
class SystemClock : public Clock
{
public:
    QDateTime now() const override;
};
