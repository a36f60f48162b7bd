#pragma once

// The engine's fixture with what a status controller needs besides the model.

#include "menubar/statuscontroller.h"
#include "services/enginefixture.h"

/** A score model over fakes and a fixed clock, for tests of the status controller. */
class StatusTest : public EngineTest
{
protected:
    /** The test's clock for the blink, the pill and the popover's views. */
    StatusEnvironment environment()
    {
        StatusEnvironment environment;
        environment.clock = &clock;
        environment.views.clock = &clock;
        return environment;
    }
};
