#include "utility/OstraDevice.h"

OstraDevice::OstraDevice()
{
    capabilities = { { true, true, false, true, true, true } };
    waitAfterTransferMs = 0;

    if (! hasChoiceFor (modelByte))
    {
        nbDeviceChoice choice;
        choice.model = modelByte;
        choice.names = { { "Ostra", "Ostra", "Ostra" } };
        choices.push_back (choice);
    }

    for (auto code : { 0x77, 0x7A, 0x7D, 0x51, 0x6D, 0x04, 0x46, 0x5D })
        addCountedFunction ((uint8_t) code);

    for (int bank = 0; bank < 4; ++bank)
        presetBankCaptions.add (juce::String::formatted ("Bank %c (Presets %03d - %03d)", 'A' + bank, bank * 128, bank * 128 + 127));

    cabBankShortCaptions.add ("User");
    cabBankCaptions.add ("User Bank (1-1024)");

    requestRecord.firstByte = 16;
}

OstraDevice::~OstraDevice()
{
    if (backupDialog != nullptr)
        if (auto* parent = backupDialog->getParentComponent())
            parent->removeChildComponent (backupDialog.get());

    backupDialog.reset();
}

void OstraDevice::createPanel (SkinManager& utilitySkin)
{
    auto dialog = std::make_unique<OstraBackupDialog>();
    dialog->setBounds (250, 50, 550, 465);
    dialog->loadFromSkin (&utilitySkin);

    if (backupDialog != nullptr)
        if (auto* parent = backupDialog->getParentComponent())
            parent->removeChildComponent (backupDialog.get());

    backupDialog = std::move (dialog);
    nbDevice::createPanel (utilitySkin);
}
