// Ostra-Edit: the editor's program entry. The framework's entry creates the application object,
// runs its single-instance test, initialise and the message loop, then shutdown.

#include "app/VarnEditApplication.h"

START_JUCE_APPLICATION (VarnEditApplication)
