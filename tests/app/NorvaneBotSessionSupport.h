#pragma once

#include "app/MainContentComponent.h"
#include "sim/SimulatedSystemTransfers.h"
#include "support/Screenshots.h"
#include "utility/NorvaneBotDialog.h"
#include "utility/OstraBackupDialog.h"
#include "utility/OstraDevice.h"
#include "utility/UtilityTestSupport.h"
#include "utility/nbDeviceTypes.h"
#include "utility/nbPanel.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/buttons/RectTextButton.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Norvane-Bot as a player meets it in the running editor: its window is modal, and the player's
// steps run from a timer while it is open, each waiting for what it needs before it acts.

namespace NorvaneBotSession
{
    /** One thing the player does or waits for in the utility; true when it is done. */
    struct Step
    {
        juce::String what;
        std::function<bool (NorvaneBotDialog&)> done;
    };

    /** How the player closes the utility's window; by default as the main window does when the unit goes. */
    using Closer = std::function<void (juce::DialogWindow&)>;

    /** The window's own close button, clicked. */
    inline void closeWithItsButton (juce::DialogWindow& window)
    {
        if (auto* button = window.getCloseButton())
            button->triggerClick();
    }

    /** Escape, as the window's peer receives it. */
    inline void closeWithEscape (juce::DialogWindow& window)
    {
        if (auto* peer = window.getPeer())
            peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    }

    /**
        Plays the steps in order while the utility's window is open, then closes the window. A step
        that is not done within its time ends the script: the window is closed and the step named.
        The steps run from a timer on the message loop the test runs.
    */
    class Script : private juce::Timer
    {
    public:
        Script (
            MainContentComponent& contentToWatch, std::vector<Step> stepsToPlay, int msPerStep = 30000,
            Closer closerToUse = [] (juce::DialogWindow& window)
            { window.exitModalState (0); })
            : content (contentToWatch), steps (std::move (stepsToPlay)), ticksPerStep (msPerStep / tickMs), closer (std::move (closerToUse))
        {
            startTimer (tickMs);
        }

        ~Script() override { stopTimer(); }

        bool hasClosed() const noexcept { return closed && content.getFirmwareUtility() == nullptr; }

        /** Whether the utility's window has opened since the script began. */
        bool hasOpened() const noexcept { return content.getFirmwareUtilityOpenings() != openingsBefore; }

        /** Whether the utility's window opened and went before the script closed it (the editor closed it). */
        bool wentAwayByItself() const noexcept { return hasOpened() && ! closed && content.getFirmwareUtility() == nullptr; }

        /** The step the script was on, or empty when all were done. */
        juce::String currentStep() const { return next < steps.size() ? steps[next].what : juce::String(); }

        juce::String failedStep;

    private:
        static constexpr int tickMs = 30;

        void timerCallback() override
        {
            auto* modal = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
            auto* utility = content.getFirmwareUtility();

            if (closed || modal == nullptr || utility == nullptr)
                return;

            while (next < steps.size() && steps[next].done (*utility))
            {
                ++next;
                ticks = 0;
            }

            if (next < steps.size() && ++ticks <= ticksPerStep)
                return;

            if (next < steps.size())
                failedStep = steps[next].what;

            stopTimer();
            closed = true;

            // A step that failed leaves the window as it is: it is ended the surest way.
            if (failedStep.isEmpty())
                closer (*modal);
            else
                modal->exitModalState (0);
        }

        MainContentComponent& content;
        std::vector<Step> steps;
        size_t next = 0;
        int ticks = 0, ticksPerStep;
        Closer closer;
        bool closed = false;
        const int openingsBefore = content.getFirmwareUtilityOpenings();
    };

    /** Keeps a picture of the utility's whole window. */
    inline bool keepWindow (NorvaneBotDialog& utility, const juce::String& name)
    {
        if (auto* window = utility.getTopLevelComponent())
            keepScreenshot (window->createComponentSnapshot (window->getLocalBounds()), name.toRawUTF8());

        return true;
    }

    /** The Ostra's device object the utility in the editor works with. */
    inline OstraDevice* ostraOf (NorvaneBotDialog& utility)
    {
        return dynamic_cast<OstraDevice*> (utility.getDevice());
    }

    /** Connected to the unit and told who it is. */
    inline Step connected()
    {
        return { "the utility connected", [] (NorvaneBotDialog& utility)
                 { return utility.isConnected() && utility.isSysInfoOk() && ostraOf (utility) != nullptr; } };
    }

    /** The transfer (or backup) has ended and its closing message has been shown. */
    inline Step finished (const juce::String& what)
    {
        return { what, [] (NorvaneBotDialog& utility)
                 { return ! utility.isBusy() && ! utility.messagePending; } };
    }


    /** A firmware image of the unit's family that installs major.minor: a header, a few data messages, an end. */
    inline juce::MemoryBlock firmwareImage (int major, int minor)
    {
        std::vector<uint16_t> words (8 * SimulatedSystemTransfers::wordsPerDataMessage);

        for (size_t i = 0; i < words.size(); ++i)
            words[i] = (uint16_t) (i * 7919u + 13u);

        juce::MemoryBlock block;

        for (const auto& message : SimulatedSystemTransfers::makeMessages (SimulatedSystemTransfers::functionFirmwareHeader, words, major, minor))
            block.append (message.getRawData(), (size_t) message.getRawDataSize());

        return block;
    }
} // namespace NorvaneBotSession
