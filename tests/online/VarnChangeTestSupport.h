#pragma once

#include "core/DialogService.h"
#include "core/OstraGlobalConfiguration.h"
#include "online/FakeExchange.h"
#include "online/OnlineSettings.h"
#include "online/VarnChange.h"
#include "online/VarnChangeDetailsComponent.h"
#include "online/VarnChangeTableListBox.h"
#include "skin/EmbeddedSkins.h"
#include "skin/OstraSkinManager.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

/**
    The editor skin the program ships, loaded once for a suite of tests. A suite that uses it ends
    with releaseShippedExchangeSkin() (its fixture's TearDownTestSuite): the skin's pictures, fonts
    and typefaces then go while the framework still runs, not among the static objects at exit, after
    the framework's leak counters.
*/
inline std::unique_ptr<OstraSkinManager>& shippedExchangeSkinHolder()
{
    static std::unique_ptr<OstraSkinManager> skin;
    return skin;
}

inline SkinManager& shippedExchangeSkin()
{
    auto& skin = shippedExchangeSkinHolder();

    if (skin == nullptr)
    {
        skin = std::make_unique<OstraSkinManager>();
        const auto archive = EmbeddedSkins::getEditorSkinArchive();
        EXPECT_TRUE (skin->loadSkinArchive (archive.data, archive.size).wasOk());
    }

    return *skin;
}

inline void releaseShippedExchangeSkin()
{
    shippedExchangeSkinHolder().reset();
}

/** The result names of a tab of the browser, in order. */
inline juce::StringArray namesOf (const VarnChange& browser, int tab)
{
    juce::StringArray names;

    for (const auto& r : browser.getResults (tab))
        names.add (r.name);

    return names;
}

/** The names of the entries a search form asks for on its page. */
inline juce::StringArray expectedNames (const FakeExchange& exchange, const std::map<juce::String, juce::String>& form)
{
    const auto found = exchange.match (form);
    const auto perPage = form.at ("itemsPerPage").getIntValue();
    const auto page = form.at ("pageNumber").getIntValue();
    const auto first = perPage == 0 ? 0 : (page - 1) * perPage;
    const auto last = perPage == 0 ? (int) found.size() : juce::jmin ((int) found.size(), first + perPage);
    juce::StringArray names;

    for (int i = first; i < last; ++i)
        names.add (found[(size_t) i].name);

    return names;
}

/** A settings file in a temporary folder whose service address is the fake exchange's. */
struct ExchangeSettings
{
    explicit ExchangeSettings (const juce::String& address)
    {
        settings.getUserSettings().setValue (OnlineSettings::serviceAddressKey, address);
        settings.getUserSettings().setValue (OnlineSettings::timeoutKey, 2000);
    }

    TempFolder folder;
    OstraGlobalConfiguration settings{ folder.getChildFile ("Ostra-Edit.settings") };
};
