#include "online/OnlineFetch.h"
#include "online/OnlineTask.h"
#include "support/LocalHttpServer.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

// Redirects, deadlines and cancels of the online fetches, against servers on the loopback address.

namespace
{
    /** Generous: a fetch that should end by its deadline or a cancel is given this long before the test calls it stuck. */
    constexpr int stuckAfterMs = 60000;

    juce::MemoryBlock filledBlock (size_t size)
    {
        juce::MemoryBlock block (size);
        block.fillWith ('x');
        return block;
    }

    /** Runs a blocking fetch on a thread of its own; a fetch still running after stuckAfterMs is cancelled and reported. */
    struct FetchOnThread
    {
        FetchOnThread (const juce::URL& address, const OnlineFetch::Limits& limits)
        {
            running = std::async (std::launch::async, [this, address, limits]
                                  { return fetcher.fetch (address, limits, [this] (int64_t received, int64_t)
                                                          { bytesSeen = received; }); });
        }

        /** The result; stuck is set when the fetch had to be cancelled to end. */
        OnlineFetch::Result finish()
        {
            if (running.wait_for (std::chrono::milliseconds (stuckAfterMs)) != std::future_status::ready)
            {
                stuck = true;
                fetcher.cancel();
            }

            return running.get();
        }

        OnlineFetch fetcher;
        std::future<OnlineFetch::Result> running;
        std::atomic<int64_t> bytesSeen{ 0 };
        bool stuck = false;
    };

    const char* outcomeName (OnlineFetch::Outcome outcome)
    {
        switch (outcome)
        {
            case OnlineFetch::Outcome::complete: return "complete";
            case OnlineFetch::Outcome::refusedAddress: return "refusedAddress";
            case OnlineFetch::Outcome::refusedRedirect: return "refusedRedirect";
            case OnlineFetch::Outcome::tooManyRedirects:
                return "tooManyRedirects";
            case OnlineFetch::Outcome::noConnection: return "noConnection";
            case OnlineFetch::Outcome::tooLarge: return "tooLarge";
            case OnlineFetch::Outcome::cutShort: return "cutShort";
            case OnlineFetch::Outcome::timedOut: return "timedOut";
            case OnlineFetch::Outcome::cancelled: return "cancelled";
        }

        return "?";
    }
} // namespace

TEST (OnlineFetchRedirects, aRedirectIsFollowedOnlyWhereTheFirstAddressMayGoAndNothingElseIsConnectedTo)
{
    LocalHttpServer server, sameHostOtherPort;
    LocalHttpServer otherHost ("127.0.0.2"); // plain http off 127.0.0.1: never fetched
    ASSERT_TRUE (server.isRunning() && sameHostOtherPort.isRunning() && otherHost.isRunning());

    const auto otherHostAddress = otherHost.getBaseAddress() + "feed.xml";
    otherHost.setText ("/feed.xml", "<feed><VERSION major=\"99\"/></feed>");
    server.setText ("/target", "the same server");
    sameHostOtherPort.setText ("/file", "another local server");

    struct Case
    {
        const char* path;
        LocalHttpServer::Response response;
        OnlineFetch::Outcome outcome;
        const char* body;
    };

    const auto port = juce::String (server.getPort());
    const Case cases[] = {
        { "/relative", LocalHttpServer::Response::redirectTo ("/target"), OnlineFetch::Outcome::complete, "the same server" },
        { "/pathRelative", LocalHttpServer::Response::redirectTo ("target", 307), OnlineFetch::Outcome::complete, "the same server" },
        { "/loopback", LocalHttpServer::Response::redirectTo (sameHostOtherPort.getBaseAddress() + "file", 301), OnlineFetch::Outcome::complete, "another local server" },
        { "/otherHost", LocalHttpServer::Response::redirectTo (otherHostAddress), OnlineFetch::Outcome::refusedRedirect, "" },
        { "/otherHostSchemeRelative", LocalHttpServer::Response::redirectTo ("//127.0.0.2:" + juce::String (otherHost.getPort()) + "/feed.xml", 303), OnlineFetch::Outcome::refusedRedirect, "" },
        { "/userInAddress", LocalHttpServer::Response::redirectTo ("http://127.0.0.1:" + port + "@127.0.0.2:" + juce::String (otherHost.getPort()) + "/feed.xml"), OnlineFetch::Outcome::refusedRedirect, "" },
        { "/otherScheme", LocalHttpServer::Response::redirectTo ("ftp://127.0.0.1:" + port + "/target"), OnlineFetch::Outcome::refusedRedirect, "" },
        { "/localFile", LocalHttpServer::Response::redirectTo ("file:///etc/hostname"), OnlineFetch::Outcome::refusedRedirect, "" },
        { "/nowhere", LocalHttpServer::Response::redirectTo ({}), OnlineFetch::Outcome::noConnection, "" },
    };

    for (const auto& c : cases)
    {
        server.setResponse (c.path, c.response);
        OnlineFetch fetcher;
        const auto result = fetcher.fetch (juce::URL (server.getBaseAddress().dropLastCharacters (1) + c.path), { 1024 * 1024, 10000 });

        EXPECT_STREQ (outcomeName (result.outcome), outcomeName (c.outcome)) << c.path;
        EXPECT_EQ (OnlineFetch::asText (result.data), juce::String (c.body)) << c.path;
    }

    // The host that failed the rule never saw a connection: each target was checked before connecting.
    EXPECT_EQ (otherHost.countConnections(), 0);
    EXPECT_EQ (sameHostOtherPort.countRequests ("/file"), 1);

    // And fetched directly, the same address is refused as the first one.
    OnlineFetch fetcher;
    EXPECT_STREQ (outcomeName (fetcher.fetch (juce::URL (otherHostAddress), {}).outcome), "refusedAddress");
    EXPECT_EQ (otherHost.countConnections(), 0);
}

TEST (OnlineFetchRedirects, fiveRedirectsAreFollowedAndASixthIsRefusedBeforeItsTargetIsAskedFor)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());

    // /hop0 -> /hop1 -> ... -> /hop5 -> /end
    for (int hop = 0; hop <= 5; ++hop)
        server.setResponse ("/hop" + juce::String (hop), LocalHttpServer::Response::redirectTo (hop == 5 ? juce::String ("/end") : "/hop" + juce::String (hop + 1)));

    server.setText ("/end", "arrived");

    OnlineFetch fiveHops;
    const auto followed = fiveHops.fetch (juce::URL (server.getBaseAddress() + "hop1"), {});
    EXPECT_STREQ (outcomeName (followed.outcome), "complete");
    EXPECT_EQ (OnlineFetch::asText (followed.data), "arrived");
    EXPECT_EQ (server.countRequests ("/end"), 1);

    OnlineFetch sixHops;
    const auto refused = sixHops.fetch (juce::URL (server.getBaseAddress() + "hop0"), {});
    EXPECT_STREQ (outcomeName (refused.outcome), "tooManyRedirects");
    EXPECT_TRUE (refused.data.isEmpty());
    EXPECT_EQ (server.countRequests ("/end"), 1) << "the sixth redirect's target is never asked for";
}

TEST (OnlineFetchRedirects, aRedirectedPostIsRepeatedWith307And308AndBecomesAGetOtherwise)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());
    server.setText ("/answer", "{}");

    for (const int status : { 301, 302, 303, 307, 308 })
    {
        const auto path = "/post" + juce::String (status);
        server.setResponse (path, LocalHttpServer::Response::redirectTo ("/answer", status));
        const auto before = server.getRequests().size();

        OnlineFetch fetcher;
        const auto result = fetcher.fetch (juce::URL (server.getBaseAddress().dropLastCharacters (1) + path).withPOSTData ("id=7&searchType=preset"), {}, {}, true);
        ASSERT_TRUE (result.isComplete()) << status;

        const auto requests = server.getRequests();
        ASSERT_EQ (requests.size(), before + 2) << status;
        const auto& repeated = requests.back();
        EXPECT_EQ (repeated.path, "/answer");
        const bool keepsThePost = status == 307 || status == 308;
        EXPECT_EQ (repeated.method, keepsThePost ? "POST" : "GET") << status;
        EXPECT_EQ (repeated.body, keepsThePost ? "id=7&searchType=preset" : "") << status;
    }
}

TEST (OnlineFetchRedirects, eachTargetIsResolvedAndPutToTheRuleAndHttpsNeverLeadsToPlainHttp)
{
    struct Case
    {
        const char* from;
        const char* location;
        const char* resolved; // "" when the location is no address
        bool permitted;
    };

    const Case cases[] = {
        { "https://www.norvane.com/Ostra-Edit/ostra-edit.xml", "https://cdn.norvane.com/ostra-edit.xml", "https://cdn.norvane.com/ostra-edit.xml", true },
        { "https://www.norvane.com/Ostra-Edit/ostra-edit.xml", "/mirror/ostra-edit.xml", "https://www.norvane.com/mirror/ostra-edit.xml", true },
        { "https://www.norvane.com/Ostra-Edit/ostra-edit.xml", "notes.txt", "https://www.norvane.com/Ostra-Edit/notes.txt", true },
        { "https://www.norvane.com/a/b?x=1", "?y=2", "https://www.norvane.com/a/b?y=2", true },
        { "https://www.norvane.com:8443/a", "//cdn.norvane.com/a", "https://cdn.norvane.com/a", true },
        // Down to plain http: refused, even to this machine's own loopback address.
        { "https://www.norvane.com/a", "http://www.norvane.com/a", "http://www.norvane.com/a", false },
        { "https://www.norvane.com/a", "http://127.0.0.1:8765/a", "http://127.0.0.1:8765/a", false },
        // (The scheme allows this one; the rule of the player's own networks, checked next, does not.)
        { "https://www.norvane.com/a", "//127.0.0.1:8765/a", "https://127.0.0.1:8765/a", true },
        // From the loopback address: up to https anywhere, plain http only on the loopback address.
        { "http://127.0.0.1:8765/a", "https://www.norvane.com/a", "https://www.norvane.com/a", true },
        { "http://127.0.0.1:8765/a", "http://localhost:9000/b", "http://localhost:9000/b", true },
        { "http://127.0.0.1:8765/a", "http://[::1]:9000/b", "http://[::1]:9000/b", true },
        { "http://127.0.0.1:8765/a", "http://10.0.0.5/b", "http://10.0.0.5/b", false },
        { "http://127.0.0.1:8765/a", "http://127.0.0.1.evil.test/b", "http://127.0.0.1.evil.test/b", false },
        { "http://127.0.0.1:8765/a", "http://127.0.0.1:8765@evil.test/b", "http://127.0.0.1:8765@evil.test/b", false },
        { "http://127.0.0.1:8765/a", "javascript:alert(1)", "javascript:alert(1)", false },
        { "http://127.0.0.1:8765/a", "", "", false },
        { "http://127.0.0.1:8765/a", "/with space", "", false },
    };

    for (const auto& c : cases)
    {
        const juce::URL from (c.from);
        const auto to = OnlineFetch::resolveRedirect (from, c.location);
        EXPECT_EQ (to.toString (true), juce::String (c.resolved)) << c.from << " -> " << c.location;
        EXPECT_EQ (OnlineFetch::isPermittedRedirect (from, to), c.permitted) << c.from << " -> " << c.location;
    }
}

TEST (OnlineFetchRedirects, addressesAreSortedIntoTheNetworksTheyLeadInto)
{
    using Kind = AddressReach::Kind;

    const struct
    {
        const char* host;
        Kind kind;
    } addresses[] = {
        { "8.8.8.8", Kind::publicInternet },
        { "172.32.0.1", Kind::publicInternet },
        { "10.0.0.5", Kind::privateNetwork },
        { "172.16.0.1", Kind::privateNetwork },
        { "172.31.255.255", Kind::privateNetwork },
        { "192.168.1.1", Kind::privateNetwork },
        { "100.64.0.1", Kind::privateNetwork },
        { "127.0.0.1", Kind::loopback },
        { "127.8.9.10", Kind::loopback },
        { "169.254.169.254", Kind::linkLocal },
        { "0.0.0.0", Kind::unusable },
        { "224.0.0.1", Kind::unusable },
        { "255.255.255.255", Kind::unusable },
        // IPv4 written as the resolver also takes it: one number, hexadecimal, octal, parts left out.
        { "2130706433", Kind::loopback },
        { "0x7f.1", Kind::loopback },
        { "017700000001", Kind::loopback },
        { "0xa000005", Kind::privateNetwork },
        { "[::1]", Kind::loopback },
        { "::1", Kind::loopback },
        { "[fd00::1]", Kind::privateNetwork },
        { "[fc00::5]", Kind::privateNetwork },
        { "[fe80::1]", Kind::linkLocal },
        { "[::]", Kind::unusable },
        { "[ff02::1]", Kind::unusable },
        { "[2001:4860:4860::8888]", Kind::publicInternet },
        // IPv4 carried in IPv6 counts as the IPv4 address it carries.
        { "[::ffff:10.0.0.5]", Kind::privateNetwork },
        { "[::ffff:127.0.0.1]", Kind::loopback },
        { "[::ffff:8.8.8.8]", Kind::publicInternet },
        { "[64:ff9b::a9fe:a9fe]", Kind::linkLocal },
        { "[2002:c0a8:0101::1]", Kind::privateNetwork },
        // Names are not numbers: they are resolved.
        { "www.norvane.com", Kind::unknown },
        { "localhost", Kind::unknown },
        { "", Kind::unknown },
    };

    for (const auto& a : addresses)
        EXPECT_EQ (AddressReach::ofNumbers (a.host), a.kind) << a.host;

    // A name leads where all its addresses lead; into two of the player's networks, nowhere usable.
    EXPECT_EQ (AddressReach::ofAll ({ Kind::publicInternet, Kind::publicInternet }), Kind::publicInternet);
    EXPECT_EQ (AddressReach::ofAll ({ Kind::loopback, Kind::loopback }), Kind::loopback);
    EXPECT_EQ (AddressReach::ofAll ({ Kind::publicInternet, Kind::privateNetwork }), Kind::privateNetwork);
    EXPECT_EQ (AddressReach::ofAll ({ Kind::loopback, Kind::privateNetwork }), Kind::unusable);
    EXPECT_EQ (AddressReach::ofAll ({}), Kind::unknown);
    EXPECT_EQ (AddressReach::resolveNow ("localhost"), Kind::loopback);

    // From the public internet only to the public internet; from the player's own network to it or the same network.
    const struct
    {
        Kind allowed, target;
        bool followed;
    } rule[] = {
        { Kind::publicInternet, Kind::publicInternet, true },
        { Kind::publicInternet, Kind::privateNetwork, false },
        { Kind::publicInternet, Kind::loopback, false },
        { Kind::publicInternet, Kind::linkLocal, false },
        { Kind::publicInternet, Kind::unusable, false },
        { Kind::publicInternet, Kind::unknown, false },
        { Kind::unknown, Kind::loopback, false },
        { Kind::loopback, Kind::loopback, true },
        { Kind::loopback, Kind::publicInternet, true },
        { Kind::loopback, Kind::privateNetwork, false },
        { Kind::privateNetwork, Kind::privateNetwork, true },
        { Kind::privateNetwork, Kind::loopback, false },
        { Kind::linkLocal, Kind::linkLocal, true },
        { Kind::unusable, Kind::unusable, false },
    };

    for (const auto& r : rule)
        EXPECT_EQ (AddressReach::mayLeadTo (r.allowed, r.target), r.followed) << (int) r.allowed << " -> " << (int) r.target;
}

TEST (OnlineFetchRedirects, aServerOnThePublicInternetCannotSendTheFetchIntoThePlayersOwnNetworks)
{
    // Local servers stand for servers out on the internet; another, not standing for one, is "inside"
    // the player's computer. (The other networks' addresses are never fetched here, not even by a
    // fault: their rule is the table above, and it is the same for every kind.)
    LocalHttpServer outside, elsewhereOutside, inside;
    ASSERT_TRUE (outside.isRunning() && elsewhereOutside.isRunning() && inside.isRunning());
    const OnlineFetch::PublicStandIn outsideIsPublic ("127.0.0.1:" + juce::String (outside.getPort()));
    const OnlineFetch::PublicStandIn elsewhereIsPublic ("127.0.0.1:" + juce::String (elsewhereOutside.getPort()));

    inside.setText ("/secret", "inside the player's computer");
    elsewhereOutside.setText ("/feed.xml", "a feed elsewhere");
    elsewhereOutside.setResponse ("/back", LocalHttpServer::Response::redirectTo (inside.getBaseAddress() + "secret"));
    inside.setResponse ("/out", LocalHttpServer::Response::redirectTo (elsewhereOutside.getBaseAddress() + "back"));

    const auto insidePort = juce::String (inside.getPort());

    struct Case
    {
        const char* path;
        juce::String target;
        OnlineFetch::Outcome outcome;
        const char* body;
    };

    const Case cases[] = {
        { "/toAnotherServerOutside", elsewhereOutside.getBaseAddress() + "feed.xml", OnlineFetch::Outcome::complete, "a feed elsewhere" },
        { "/toThisComputer", inside.getBaseAddress() + "secret", OnlineFetch::Outcome::refusedRedirect, "" },
        { "/toThisComputerByName", "http://localhost:" + insidePort + "/secret", OnlineFetch::Outcome::refusedRedirect, "" },
        { "/toThisComputerOverIPv6", "http://[::1]:" + insidePort + "/secret", OnlineFetch::Outcome::refusedRedirect, "" },
        { "/toThisComputerAsOneNumber", "http://2130706433:" + insidePort + "/secret", OnlineFetch::Outcome::refusedRedirect, "" },
        // Out to the internet and back in: once the fetch has been outside, it stays outside.
        { "/outAndBackIn", inside.getBaseAddress() + "out", OnlineFetch::Outcome::refusedRedirect, "" },
    };

    for (const auto& c : cases)
    {
        outside.setResponse (c.path, LocalHttpServer::Response::redirectTo (c.target));
        OnlineFetch fetcher;
        const auto result = fetcher.fetch (juce::URL (outside.getBaseAddress().dropLastCharacters (1) + c.path), { 1024 * 1024, 10000 });

        EXPECT_STREQ (outcomeName (result.outcome), outcomeName (c.outcome)) << c.path;
        EXPECT_EQ (OnlineFetch::asText (result.data), juce::String (c.body)) << c.path;
    }

    // Nothing inside was asked for from outside; the one request inside came from the fetch that
    // went out through it, and that fetch was stopped on its way back in.
    EXPECT_EQ (inside.countRequests ("/secret"), 0);
    EXPECT_EQ (inside.countRequests ("/out"), 0);

    // A fetch that begins on this computer may go on within it, and out, but not back in once out.
    OnlineFetch fromInside;
    inside.setResponse ("/here", LocalHttpServer::Response::redirectTo ("/secret"));
    const auto within = fromInside.fetch (juce::URL (inside.getBaseAddress() + "here"), {});
    EXPECT_STREQ (outcomeName (within.outcome), "complete");
    EXPECT_EQ (OnlineFetch::asText (within.data), "inside the player's computer");

    OnlineFetch outAndBack;
    EXPECT_STREQ (outcomeName (outAndBack.fetch (juce::URL (inside.getBaseAddress() + "out"), {}).outcome), "refusedRedirect");
    EXPECT_EQ (elsewhereOutside.countRequests ("/back"), 1);
    EXPECT_EQ (inside.countRequests ("/secret"), 1) << "only the fetch that stayed within asked for it";
}

//==============================================================================
TEST (OnlineFetchDeadline, aServerThatTricklesOrSaysNothingEndsAsTimedOut)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());

    // About 200 bytes a second: above the connection library's stall limit of 100 bytes a second, so
    // the deadline ends it (on a loaded machine the trickle may dip under that limit: then the
    // library's stall limit ends it first, which is a time-out too).
    server.setResponse ("/trickle", LocalHttpServer::Response::trickling (filledBlock (100000)));
    LocalHttpServer::Response silent;
    silent.neverAnswer = true;
    server.setResponse ("/silent", silent);

    for (const auto* path : { "trickle", "silent" })
    {
        FetchOnThread fetch (juce::URL (server.getBaseAddress() + path), { 1024 * 1024, 1000 });
        const auto result = fetch.finish();

        EXPECT_FALSE (fetch.stuck) << path;
        EXPECT_STREQ (outcomeName (result.outcome), "timedOut") << path;
        EXPECT_FALSE (result.isComplete()) << path;
    }
}

TEST (OnlineFetchDeadline, theDeadlineGrowsWithWhatArrivesSoALargeFileThatKeepsComingIsNotCut)
{
    const OnlineFetch::Limits feed { 1024 * 1024, 15000 };
    EXPECT_EQ (OnlineFetch::allowedMilliseconds (feed, 0), 60000);
    EXPECT_EQ (OnlineFetch::allowedMilliseconds (feed, 16 * 1024), 61000);
    EXPECT_EQ (OnlineFetch::allowedMilliseconds ({ 64 * 1024 * 1024, 15000 }, 64 * 1024 * 1024), 60000 + 4096000);

    // About 40 KiB a second for 300 KiB: longer than four time-outs of 1.5 seconds, but never
    // slower than the deadline's 16 KiB a second, so it arrives whole.
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());
    LocalHttpServer::Response steady;
    steady.body = filledBlock (300 * 1024);
    steady.chunkBytes = 4096;
    steady.chunkDelayMs = 100;
    server.setResponse ("/installer", steady);

    FetchOnThread fetch (juce::URL (server.getBaseAddress() + "installer"), { 1024 * 1024, 1500 });
    const auto result = fetch.finish();
    EXPECT_FALSE (fetch.stuck);
    EXPECT_STREQ (outcomeName (result.outcome), "complete");
    EXPECT_EQ (result.data.getSize(), (size_t) (300 * 1024));
}

//==============================================================================
TEST (OnlineTask, theWorkRunsOffTheMessageThreadAndItsValueComesBackOnIt)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());
    server.setText ("/feed.xml", "<feed/>");

    OnlineTask task;
    bool answered = false;
    bool workOnMessageThread = true;
    bool answerOnMessageThread = false;
    juce::String body;

    task.start<juce::String> ([&] (OnlineFetch& fetcher)
                              {
                                  workOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                                  return OnlineFetch::asText (fetcher.fetch (juce::URL (server.getBaseAddress() + "feed.xml"), {}).data);
                              },
                              [&] (juce::String text)
                              {
                                  answered = true;
                                  answerOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                                  body = text;
                              });

    EXPECT_TRUE (task.isRunning());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return answered; }, stuckAfterMs));
    EXPECT_FALSE (task.isRunning());
    EXPECT_FALSE (workOnMessageThread);
    EXPECT_TRUE (answerOnMessageThread);
    EXPECT_EQ (body, "<feed/>");
}

TEST (OnlineTask, aCancelOrTheTasksEndStopsTheFetchAndItsCallbackNeverRuns)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());
    LocalHttpServer::Response silent;
    silent.neverAnswer = true;
    server.setResponse ("/silent", silent);

    // A two-minute time-out: within the generous wait below only the cancel can end the fetch.
    const OnlineFetch::Limits patient { 1024, 120000 };
    int answers = 0;

    for (const auto* how : { "cancel", "deleted" })
    {
        auto task = std::make_unique<OnlineTask>();
        const auto asked = server.countRequests ("/silent");
        task->startFetch (juce::URL (server.getBaseAddress() + "silent"), patient, false, [&] (OnlineFetch::Result)
                          { ++answers; });
        ASSERT_TRUE (runMessageLoopUntil ([&] { return server.countRequests ("/silent") > asked; }, stuckAfterMs)) << how;

        if (juce::String (how) == "cancel")
        {
            task->cancel();
            EXPECT_FALSE (task->isRunning());
        }
        else
        {
            task.reset();
        }

        EXPECT_TRUE (runMessageLoopUntil ([] { return OnlineTask::countRunningWorkers() == 0; }, stuckAfterMs)) << how;
    }

    // The workers posted what they had before they ended: a message posted now comes after it all.
    bool markerRan = false;
    juce::MessageManager::callAsync ([&markerRan]
                                     { markerRan = true; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return markerRan; }, stuckAfterMs));
    EXPECT_EQ (answers, 0);
}
