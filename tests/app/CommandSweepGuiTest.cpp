#include "app/CommandTestSupport.h"
#include "support/RecordingLauncher.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
    class CommandSweep : public CommandTargetFixture
    {
    protected:
        CommandSweep()
        {
            target.setPageActions (&pages);
            target.setManagerWindow (&window);
        }

        FakeManagerWindow window;
        RecordingLauncher launcher;
        DesktopLauncher::ScopedReplacement launcherReplacement { launcher };
        CorvaCommandTarget target { fakeServices() };
    };
}

TEST_F (CommandSweep, listComingSoon)
{
    juce::Array<juce::CommandID> ids;
    target.getAllCommands (ids);
    ids.add (2304);
    ids.add (2544);
    juce::String soon;

    for (auto id : ids)
    {
        dialogs.asyncMessageBoxes.clear();
        juce::ApplicationCommandTarget::InvocationInfo info (id);
        target.perform (info);

        for (auto& b : dialogs.asyncMessageBoxes)
            if (b.text == "Coming soon.")
                soon << id << " " << b.title << "\n";
    }

    std::cout << soon;
}
