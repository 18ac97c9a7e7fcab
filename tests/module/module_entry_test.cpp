// SPDX-License-Identifier: MIT
// The entry and exit routines and GetPluginFactory of each edition's
// built module, called the way a host calls them.
#include <gtest/gtest.h>

#include "editions.h"
#include "module.h"

namespace {

using testhost::Module;

class ModuleEntry : public ::testing::TestWithParam<EditionExpectation> {
protected:
    void SetUp() override { ASSERT_TRUE(module.loaded()) << module.error(); }
    Module module{GetParam().file.path, false};
};

TEST_P(ModuleEntry, CountsEntriesAndReportsTheLastExit)
{
    EXPECT_TRUE(module.enter());
    EXPECT_TRUE(module.enter());
    EXPECT_TRUE(module.enter());
    EXPECT_TRUE(module.exit());
    EXPECT_TRUE(module.exit());
    EXPECT_FALSE(module.exit());  // the last reference went
    // A later entry starts over.
    EXPECT_TRUE(module.enter());
    EXPECT_FALSE(module.exit());
}

// An exit with no entry left changes nothing: the count does not go below
// zero, so the next entry still does the lookup and the exit after it is
// again the last one.
TEST_P(ModuleEntry, ExitWithoutEntryChangesNothing)
{
    EXPECT_FALSE(module.exit());
    EXPECT_FALSE(module.exit());
    EXPECT_TRUE(module.enter());
    EXPECT_FALSE(module.exit());
    EXPECT_FALSE(module.exit());
}

TEST_P(ModuleEntry, FactoryIsTheSamePointerBeforeBetweenAndAfter)
{
    IPluginFactory3* before = module.factory();
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(module.enter());
    EXPECT_EQ(module.factory(), before);
    ASSERT_TRUE(module.enter());
    EXPECT_EQ(module.factory(), before);
    EXPECT_TRUE(module.exit());
    EXPECT_EQ(module.factory(), before);
    EXPECT_FALSE(module.exit());
    EXPECT_EQ(module.factory(), before);
    // Still fully usable after the last exit.
    EXPECT_EQ(before->vtbl->countClasses(before), 2);
}

// Each loaded file has its own count: entering one edition does not
// enter the other.
TEST(ModuleEntryEditions, CountsAreIndependent)
{
    Module first(testhost::moduleFiles[0].path, false), second(testhost::moduleFiles[1].path, false);
    ASSERT_TRUE(first.loaded() && second.loaded());
    EXPECT_TRUE(first.enter());
    EXPECT_TRUE(second.enter());
    EXPECT_TRUE(first.enter());
    EXPECT_FALSE(second.exit());
    EXPECT_TRUE(first.exit());
    EXPECT_FALSE(first.exit());
}

INSTANTIATE_TEST_SUITE_P(Editions, ModuleEntry, ::testing::ValuesIn(editionExpectations), EditionName());

}  // namespace
