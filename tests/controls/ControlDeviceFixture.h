#pragma once

#include "device/MoxComponentComm.h"
#include "device/TransactionReaper.h"

#include "ControlFactoryRig.h"
#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"

#include <memory>

/**
    The control factory and a page of the test's own (a MoxComponentComm) on the real engine,
    talking to the simulated unit: what device tests of parameter controls stand on. The page reads
    the effect manager of the factory's rig, so its answers carry values in the parameters' units.
*/
template <typename Page>
class ControlDeviceFixture : public SimulatedUnitFixture
{
protected:
    void SetUp() override
    {
        SimulatedUnitFixture::SetUp();

        if (HasFatalFailure())
            return;

        rig = std::make_unique<ControlFactoryRig> (engine.get());
        ASSERT_TRUE (rig->loaded) << "the editor skin, whose widgets the controls are built from";
        MoxComponentComm::Services services;
        services.engine = engine.get();
        services.configuration = &rig->configuration;
        services.effectManager = &rig->effects;
        page = std::make_unique<Page> (services);
        page->setModelByte (SysExCodec::modelOstra);
    }

    void TearDown() override
    {
        rig.reset();
        page.reset();
        EXPECT_TRUE (runMessageLoopUntil ([]
                                          { return TransactionReaper::getNumWaiting() == 0; },
                                          30000));
        SimulatedUnitFixture::TearDown();
    }

    std::unique_ptr<ControlFactoryRig> rig;
    std::unique_ptr<Page> page;
};
