// SPDX-License-Identifier: MIT
// GoogleTest helpers shared by the test areas: both editions as a test
// parameter, named by edition, and an initialized controller of one.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "host_objects.h"
#include "module.h"
#include "module_paths.h"

namespace testhost {

inline void PrintTo(const ModuleFile& m, std::ostream* os) { *os << m.edition; }
inline std::string editionName(const ::testing::TestParamInfo<ModuleFile>& info)
{
    return info.param.edition;
}

// The edition's module loaded and entered, its controller created and
// initialized with a host context.
class ControllerTest : public ::testing::TestWithParam<ModuleFile> {
protected:
    void SetUp() override
    {
        module = std::make_unique<Module>(GetParam().path);
        ASSERT_TRUE(module->loaded()) << module->error();
        controller = module->createController();
        ASSERT_TRUE(controller);
        ec = controller.get();
        ASSERT_EQ(ec->vtbl->initialize(ec, host.context()), kResultOk);
    }
    void TearDown() override
    {
        // A test may have released the controller itself.
        if (controller)
            controller->vtbl->terminate(controller.get());
        controller.reset();
        module.reset();
    }

    HostContext host;
    std::unique_ptr<Module> module;
    Ref<IEditController> controller;
    IEditController* ec = nullptr;
};

}  // namespace testhost
