#pragma once

#include "skin/KelLookAndFeel.h"
#include "widgets/RestingTooltipWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class OstraSingletonContainer;

/**
    The base of the application object: the program's name and version, the single-instance rule
    and the notice a second start shows, the look-and-feel, the command manager, the tooltip window
    and the reading of one layout file out of the editor's skin archive with its header check.

    The concrete application (VarnEditApplication) derives from it, points singletons at its
    container before that container is built, and supplies start-up, shutdown and the quit request.
    Other code finds the running application with getRunning() and reaches the services through
    getSingletons(); both give nullptr when there is no such application or container.

    Message thread only.
*/
class CorvaApplication : public juce::JUCEApplication
{
public:
    /**
        Builds the look-and-feel (unskinned) and the command manager; futureContainer is the address
        of the subclass's container, which is built after this base (it may be nullptr).
    */
    explicit CorvaApplication (OstraSingletonContainer* futureContainer);

    /** Deletes the tooltip window, then the command manager, then the look-and-feel. */
    ~CorvaApplication() override;

    /** "Ostra-Edit". */
    const juce::String getApplicationName() override;

    /** "1.03.21". */
    const juce::String getApplicationVersion() override;

    /** ALLOW_MORE_THAN_ONE of the settings; false while there is no container or no settings object. */
    bool moreThanOneInstanceAllowed() override;

    /**
        Shows the notice that another instance was trying to start (the command line is ignored):
        one box, however many notices arrive while it shows.
    */
    void anotherInstanceStarted (const juce::String& commandLine) override;

    //==============================================================================
    /**
        Reads one layout file out of the open skin archive and checks that it was made for this
        program and this unit: the root's "name" must be "Ostra-Edit", its "version" 1, and every
        "Device" child must carry "model" 18 and "majorVersion" 3. Returns the document, owned by
        the caller; nothing, silently, when the member is missing, too large or not well-formed XML;
        nothing, after a warning box "There was an error while trying to load the effect layouts:
        <member>: <reason>", when the header check fails.
    */
    static std::unique_ptr<juce::XmlElement> loadLayoutFile (juce::ZipFile& archive, const juce::String& memberName);

    //==============================================================================
    /** The running application when it is a CorvaApplication, else nullptr. */
    static CorvaApplication* getRunning();

    /** The container of the services, or nullptr. */
    OstraSingletonContainer* getSingletons() const noexcept { return singletons; }

    KelLookAndFeel& getLookAndFeel() noexcept { return lookAndFeel; }
    juce::ApplicationCommandManager& getCommandManager() noexcept { return commandManager; }

    /** The tooltip window, or nullptr while tooltips are off. */
    RestingTooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }

    /** The framework's delay before a tip shows, 700 ms, is lengthened to this. */
    static constexpr int tooltipDelayMs = 1250;

    /** Creates the tooltip window (tooltipDelayMs) unless there is one; the main window's heartbeat has it watch new windows. */
    void createTooltipWindow();

    /** Deletes the tooltip window. */
    void deleteTooltipWindow() { tooltipWindow.reset(); }

protected:
    KelLookAndFeel lookAndFeel;
    juce::ApplicationCommandManager commandManager;
    OstraSingletonContainer* singletons = nullptr;
    std::unique_ptr<RestingTooltipWindow> tooltipWindow;

private:
    /** Whether the notice of another start shows; shared with the box's callback, which may outlive the application. */
    std::shared_ptr<bool> anotherInstanceNoticeShown = std::make_shared<bool> (false);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaApplication)
};
