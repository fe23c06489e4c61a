#include "EditorEndToEndFixture.h"

// A first start whose long reads go slowly: the unit loses every answer to a definition request,
// so reading the definitions takes minutes. The current preset's grid shows meanwhile, and the
// read says how far it has come.

TEST_F (EditorEndToEnd, theGridShowsWhileTheDefinitionsAreStillBeingRead)
{
    ASSERT_TRUE (startUnit ({ "--fault", "target id=28", "--fault", "drop 100000" }));
    ASSERT_TRUE (startEditor());

    auto* dm = application->getSingletons()->getDeviceManager();
    const auto& definitions = dm->getOperation (OperationId::queryAllParamDefinitions);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return definitions.active != 0; }, 30000));

    EXPECT_TRUE (runMessageLoopUntil ([this] { return gridShowsTheUnit() && grid().getCell (2, 0)->getBlockId() != 0; }, 30000));
    EXPECT_NE (definitions.active, 0) << "the definitions are still being read";
    EXPECT_TRUE (runMessageLoopUntil ([&] { return definitions.busyText.startsWith ("Reading Block Definition for ") && definitions.busyText.contains (" of 58)"); }, 10000))
        << definitions.busyText;
    keepPicture ("grid-while-reading-definitions");
}
