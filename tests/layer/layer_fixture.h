// SPDX-License-Identifier: MIT
// What the layer suites share: a product's module of each edition, loaded
// as a host loads it, and what the product's parameter list says of its
// values. Nothing here names a parameter of any one product.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host_objects.h"
#include "layer_modules.h"
#include "memory_stream.h"
#include "module.h"
#include "parameter_list.h"
#include "process_block.h"
#include "product_editions.h"
#include "test_noise.h"
#include "vst3.h"

namespace layertest {

inline constexpr size_t editionCount = sizeof productEditions / sizeof productEditions[0];
static_assert(sizeof layerModules / sizeof layerModules[0] == editionCount, "one module per edition");

// 4 bytes per parameter, the list's order, little-endian floats; a layout
// holds the leading rows that arrived in it (their stateVersion) or before.
inline constexpr size_t valueSize = 4;
inline constexpr size_t stateSize = valueSize * parameterCount;
inline constexpr int newestVersion = parameterStateVersion(parameterList);
inline constexpr size_t sizeOf(int version)
{
    return valueSize * parameterCountInState(parameterList, version);
}
inline bool isLayoutSize(size_t n)
{
    for (int v = 1; v <= newestVersion; ++v)
        if (n == sizeOf(v))
            return true;
    return false;
}

struct Values {
    float value[parameterCount];
    Values()
    {
        for (int i = 0; i < parameterCount; ++i)
            value[i] = (float)parameterList[i].defaultPlain;
    }
};

inline std::vector<uint8_t> stateBytes(const Values& v)
{
    std::vector<uint8_t> bytes(stateSize);
    for (int i = 0; i < parameterCount; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &v.value[i], 4);
        for (size_t b = 0; b < valueSize; ++b)
            bytes[valueSize * i + b] = (uint8_t)(bits >> (8 * b));
    }
    return bytes;
}

// Every row's minimum, maximum and middle in turn, the others at their
// defaults: the values a state round trip must keep.
inline std::vector<Values> valuesOverEveryRow()
{
    std::vector<Values> all{Values()};
    for (int i = 0; i < parameterCount; ++i) {
        const ParameterListRow& row = parameterList[i];
        for (double plain : {row.minimum, row.maximum, 0.5 * (row.minimum + row.maximum)}) {
            Values v;
            v.value[i] = (float)plain;
            all.push_back(v);
        }
    }
    return all;
}

using testsignal::noise;

// Bit for bit, NaNs equal to NaNs.
inline ::testing::AssertionResult sameSamples(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (size_t i = 0; i < a.size(); i++) {
        uint32_t x, y;
        std::memcpy(&x, &a[i], 4);
        std::memcpy(&y, &b[i], 4);
        if (x != y && !(std::isnan(a[i]) && std::isnan(b[i])))
            return ::testing::AssertionFailure() << "sample " << i << ": " << a[i] << " vs " << b[i];
    }
    return ::testing::AssertionSuccess();
}

// One edition's module, its processor and controller, neither initialized.
class Layer : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        module = std::make_unique<testhost::Module>(layerModules[GetParam()]);
        ASSERT_TRUE(module->loaded()) << module->error();
        component = module->createProcessor();
        ASSERT_TRUE(component);
        processor = testhost::query<IAudioProcessor>(component.get(), iidIAudioProcessor);
        ASSERT_TRUE(processor);
        controller = module->createController();
        ASSERT_TRUE(controller);
        ec = controller.get();
    }
    void TearDown() override
    {
        processor.reset();
        component.reset();
        controller.reset();
        module.reset();
    }
    const ProductEdition& edition() const { return productEditions[GetParam()]; }
    tresult setState(const std::vector<uint8_t>& bytes)
    {
        testhost::MemoryStream s(bytes);
        return component->vtbl->setState(component.get(), s.stream());
    }
    std::vector<uint8_t> getState()
    {
        testhost::MemoryStream s;
        EXPECT_EQ(component->vtbl->getState(component.get(), s.stream()), kResultOk);
        return s.data();
    }
    tresult setComponentState(const std::vector<uint8_t>& bytes)
    {
        testhost::MemoryStream s(bytes);
        return ec->vtbl->setComponentState(ec, s.stream());
    }
    double plainOf(int number)
    {
        return ec->vtbl->normalizedParamToPlain(ec, id(number), normalizedOf(number));
    }
    double normalizedOf(int number) { return ec->vtbl->getParamNormalized(ec, id(number)); }
    static ParamID id(int number) { return parameterList[number].id; }

    testhost::HostContext host;
    std::unique_ptr<testhost::Module> module;
    testhost::Ref<IComponent> component;
    testhost::Ref<IAudioProcessor> processor;
    testhost::Ref<IEditController> controller;
    IEditController* ec = nullptr;
};

inline std::string editionName(const ::testing::TestParamInfo<int>& info)
{
    return productEditions[info.param].name;
}

}  // namespace layertest

#define LAYER_SUITE(fixture)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Editions, fixture, ::testing::Range(0, (int)layertest::editionCount), \
                             layertest::editionName)
