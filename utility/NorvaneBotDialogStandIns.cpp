#include "utility/NorvaneBotDialog.h"

// The simplest forms of what the housekeeping and the actions call of the transfer engine and the
// firmware check: each is replaced by the file of its own concern, and its body here removed then.

void NorvaneBotDialog::startTransfer()
{
}

void NorvaneBotDialog::startBackup()
{
}

void NorvaneBotDialog::startFirmwareDownload()
{
}

void NorvaneBotDialog::updateSkipListFromPanel()
{
}
