#pragma once

#include "device/MoxComponentComm.h"

/**
    The services a page's device mixin works with, from the running application's singleton
    container; all null when there is no such application or container. Message thread.
*/
MoxComponentComm::Services pageCommServicesOfRunningApplication();
