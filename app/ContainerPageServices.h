#pragma once

#include "pages/PageServices.h"

class OstraSingletonContainer;

/**
    The services the pages of the main content are handed, out of the singleton container (all null
    without one) and the application's command manager (null without an application). Message thread.
*/
PageServices pageServicesOf (const OstraSingletonContainer* container);
