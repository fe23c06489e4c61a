#pragma once

#include "utility/nbFirmwareCheck.h"

/** The firmware utility's firmware check and download, made from the online services' firmware update. */
namespace UtilityFirmwareCheck
{
    /** The factory the utility window is given. */
    nbFirmwareCheck::Factory makeFactory();
} // namespace UtilityFirmwareCheck
