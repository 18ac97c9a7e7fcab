// SPDX-License-Identifier: MIT
// The factory's description of itself and of its two classes, read from
// the built module of each edition.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "editions.h"
#include "host_objects.h"
#include "module.h"
#include "text.h"

namespace {

using testhost::Module;

// Parameterised fixture: the tests below run once per edition, each on a module loaded anew from
// that edition's file. Calls go through the function table, f->vtbl, with f passed again as the
// object. Expected texts and ids come from the parameter and from the published constants, so the
// same test body serves each edition.
class FactoryInfo : public ::testing::TestWithParam<EditionExpectation> {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests use f without checking it
    // for null. The order matters too: the factory is asked for only once the module is known to
    // be loaded and entered.
    void SetUp() override
    {
        ASSERT_TRUE(module.loaded()) << module.error();
        ASSERT_TRUE(module.entered());
        f = module.factory();
        ASSERT_NE(f, nullptr);
    }
    // There is no enter() call in this fixture; SetUp expects construction from the path alone to
    // have run the module's entry.
    Module module{GetParam().file.path};
    IPluginFactory3* f = nullptr;
};

// Filled with a non-zero pattern, so untouched bytes are visible.
template <class T>
void prefill(T* record, unsigned char byte)
{
    // Writes the raw bytes of the whole record, padding included, which is what lets whole records
    // be compared with memcmp later. T must therefore be a plain record without constructors or
    // owned members.
    memset(record, byte, sizeof(T));
}

// The field holds text and its terminator, and after that only fill bytes.
void expectText(const char* field, size_t size, const char* text, unsigned char fill)
{
    size_t n = strlen(text);
    // Strictly less, because the terminator needs a byte as well. This stops the helper before the
    // reads below could leave the field, but an ASSERT in a helper returns from the helper only,
    // and the calling test goes on.
    ASSERT_LT(n, size);
    EXPECT_EQ(std::string(field, n), text);
    EXPECT_EQ(field[n], 0);
    // With a 5-letter text in a 32-byte field, bytes 0 to 4 are the text, byte 5 is the zero, and
    // bytes 6 to 31 must still hold the fill. The cast is needed where char is signed: 0xA5 would
    // otherwise read as -91 and never equal 165.
    for (size_t i = n + 1; i < size; i++)
        ASSERT_EQ((unsigned char)field[i], fill) << "byte " << i << " after \"" << text << "\"";
}

// Only the first byte or unit is zeroed; the rest keeps the fill.
template <class C>
void expectEmpty(const C* field, size_t units, unsigned char fill)
{
    EXPECT_EQ(field[0], 0);
    const unsigned char* bytes = (const unsigned char*)field;
    // The size is given in units but walked in bytes, starting after the first unit. For 64
    // char16_t units that is bytes 2 to 127; for a char field it starts at byte 1.
    for (size_t i = sizeof(C); i < units * sizeof(C); i++)
        ASSERT_EQ(bytes[i], fill) << "byte " << i;
}

// All 64 units: the text, then zeros.
void expectWholeArray(const char16_t* field, const char* text)
{
    std::u16string want = testhost::utf16(std::string(text));
    // Pads the expected text with zeros to the full array. The comparison below passes the length
    // 64 explicitly, since a string built from the bare pointer would end at the first zero and
    // leave the tail unchecked.
    want.resize(64, u'\0');
    EXPECT_EQ(std::u16string(field, 64), want);
}

TEST_P(FactoryInfo, VendorTextsAndFlags)
{
    PFactoryInfo info;
    prefill(&info, 0xA5);
    ASSERT_EQ(f->vtbl->getFactoryInfo(f, &info), kResultOk);
    expectText(info.vendor, sizeof info.vendor, published::vendor, 0xA5);
    // Web and mail address: short ASCII texts of our choosing.
    size_t urlLength = strnlen(info.url, sizeof info.url);
    // strnlen gives the field's size when there is no terminator, so the two ASSERT_LT checks fail
    // in that case before info.email is read as a terminated string.
    size_t emailLength = strnlen(info.email, sizeof info.email);
    ASSERT_LT(urlLength, sizeof info.url);
    ASSERT_LT(emailLength, sizeof info.email);
    EXPECT_EQ(std::string(info.url, 8), "https://");
    EXPECT_NE(std::string(info.email).find('@'), std::string::npos);
    // Index urlLength is the terminator itself, so the untouched bytes begin one further on.
    for (size_t i = urlLength + 1; i < sizeof info.url; i++)
        ASSERT_EQ((unsigned char)info.url[i], 0xA5);
    for (size_t i = emailLength + 1; i < sizeof info.email; i++)
        ASSERT_EQ((unsigned char)info.email[i], 0xA5);
    // Compared as a whole, so any additional flag bit fails as well.
    EXPECT_EQ(info.flags, kUnicode);
    EXPECT_EQ(f->vtbl->countClasses(f), 2);
}

TEST_P(FactoryInfo, ClassInfoOfBothClasses)
{
    const EditionExpectation& e = GetParam();
    // The index is part of what is checked: the processor is class 0 and the controller class 1.
    // The cid pointers refer into the test parameter, which outlives the loop.
    struct Case {
        int32 index;
        const Uid* cid;
        const char* category;
        const char* name;
    } cases[] = {{0, &e.processorCid, published::processorCategory, e.productName},
                 {1, &e.controllerCid, published::controllerCategory, e.controllerName}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        PClassInfo info;
        prefill(&info, 0x5A);
        ASSERT_EQ(f->vtbl->getClassInfo(f, c.index, &info), kResultOk);
        // Class ids are raw bytes that may contain zeros, so all 16 are compared with memcmp
        // rather than as text; the hex form is printed only on a mismatch.
        EXPECT_EQ(memcmp(info.cid, c.cid->bytes, 16), 0) << testhost::hex(info.cid);
        EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
        expectText(info.category, sizeof info.category, c.category, 0x5A);
        expectText(info.name, sizeof info.name, c.name, 0x5A);
    }
}

TEST_P(FactoryInfo, ClassInfo2OfBothClasses)
{
    const EditionExpectation& e = GetParam();
    struct Case {
        int32 index;
        const Uid* cid;
        const char* category;
        const char* name;
        uint32 flags;
        // Null selects expectEmpty in the loop, so the controller's field must have its first byte
        // zeroed and the rest left as filled.
        const char* subCategories;  // null: empty
    } cases[] = {
        {0, &e.processorCid, published::processorCategory, e.productName, 1, published::subCategories},
        {1, &e.controllerCid, published::controllerCategory, e.controllerName, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        PClassInfo2 info;
        prefill(&info, 0x77);
        ASSERT_EQ(f->vtbl->getClassInfo2(f, c.index, &info), kResultOk);
        EXPECT_EQ(memcmp(info.cid, c.cid->bytes, 16), 0) << testhost::hex(info.cid);
        EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
        expectText(info.category, sizeof info.category, c.category, 0x77);
        expectText(info.name, sizeof info.name, c.name, 0x77);
        EXPECT_EQ(info.classFlags, c.flags);
        if (c.subCategories)
            expectText(info.subCategories, sizeof info.subCategories, c.subCategories, 0x77);
        else
            expectEmpty(info.subCategories, sizeof info.subCategories, 0x77);
        // The class record carries no vendor of its own; the vendor text is checked through
        // getFactoryInfo in VendorTextsAndFlags.
        expectEmpty(info.vendor, sizeof info.vendor, 0x77);
        expectText(info.version, sizeof info.version, published::version, 0x77);
        expectText(info.sdkVersion, sizeof info.sdkVersion, published::sdkVersion, 0x77);
    }
}

// This record mixes widths: category and subCategories remain char texts checked up to the fill,
// while name, version and sdkVersion are UTF-16 arrays that must be zeroed to their end.
TEST_P(FactoryInfo, ClassInfoUnicodeOfBothClasses)
{
    const EditionExpectation& e = GetParam();
    struct Case {
        int32 index;
        const Uid* cid;
        const char* category;
        const char* name;
        uint32 flags;
        const char* subCategories;
    } cases[] = {
        {0, &e.processorCid, published::processorCategory, e.productName, 1, published::subCategories},
        {1, &e.controllerCid, published::controllerCategory, e.controllerName, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        PClassInfoW info;
        prefill(&info, 0x3C);
        ASSERT_EQ(f->vtbl->getClassInfoUnicode(f, c.index, &info), kResultOk);
        EXPECT_EQ(memcmp(info.cid, c.cid->bytes, 16), 0) << testhost::hex(info.cid);
        EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
        expectText(info.category, sizeof info.category, c.category, 0x3C);
        expectWholeArray(info.name, c.name);
        EXPECT_EQ(info.classFlags, c.flags);
        if (c.subCategories)
            expectText(info.subCategories, sizeof info.subCategories, c.subCategories, 0x3C);
        else
            expectEmpty(info.subCategories, sizeof info.subCategories, 0x3C);
        // The count is 64 units, not sizeof, which would be twice that for UTF-16 and send the
        // check past the array. Unlike the other UTF-16 fields, this one has only its first unit
        // zeroed.
        expectEmpty(info.vendor, 64, 0x3C);
        expectWholeArray(info.version, published::version);
        // The UTF-16 SDK version is a different, shorter text than the ASCII one.
        expectWholeArray(info.sdkVersion, published::sdkVersionUtf16);
    }
}

// An index other than 0 and 1 writes nothing into any of the three records.
TEST_P(FactoryInfo, IndexOutOfRangeLeavesRecordAsItWas)
{
    // The smallest int32 is written as a subtraction because 2147483648 does not fit an int; a
    // literal of a wider type would stop the braced list from having one element type.
    for (int32 index : {-1, 2, 3, -2147483647 - 1, 2147483647}) {
        SCOPED_TRACE(index);
        // The first of each pair goes to the factory and the second stays as the reference. Both
        // get the same fill, padding included, so memcmp notices a write anywhere in the record.
        PClassInfo a, a0;
        PClassInfo2 b, b0;
        PClassInfoW c, c0;
        prefill(&a, 0xC3), prefill(&a0, 0xC3);
        prefill(&b, 0xC3), prefill(&b0, 0xC3);
        prefill(&c, 0xC3), prefill(&c0, 0xC3);
        EXPECT_EQ(f->vtbl->getClassInfo(f, index, &a), kInvalidArgument);
        EXPECT_EQ(f->vtbl->getClassInfo2(f, index, &b), kInvalidArgument);
        EXPECT_EQ(f->vtbl->getClassInfoUnicode(f, index, &c), kInvalidArgument);
        EXPECT_EQ(memcmp(&a, &a0, sizeof a), 0);
        EXPECT_EQ(memcmp(&b, &b0, sizeof b), 0);
        EXPECT_EQ(memcmp(&c, &c0, sizeof c), 0);
    }
}

TEST_P(FactoryInfo, StaticObjectQueriesAndCounts)
{
    // Each supported interface must give back the very pointer f, so one object and one function
    // table serve them all.
    for (const Uid* iid : {&iidFUnknown, &iidIPluginFactory, &iidIPluginFactory2, &iidIPluginFactory3}) {
        void* obj = nullptr;
        EXPECT_EQ(f->vtbl->queryInterface(f, iid->bytes, &obj), kResultOk);
        EXPECT_EQ(obj, f);
    }
    // Other interfaces, and the factory's own in the other systems' byte order.
    const Uid otherOrder[] = {target::otherOrder(iidIPluginFactory), target::otherOrder(iidIPluginFactory2),
                              target::otherOrder(iidIPluginFactory3)};
    for (const Uid* iid : {&iidIComponent, &iidIEditController, &iidIPluginBase, &otherOrder[0],
                           &otherOrder[1], &otherOrder[2]}) {
        SCOPED_TRACE(testhost::hex(iid->bytes));
        // Starts out non-null, so finding null afterwards proves that the refused query cleared
        // the result.
        void* obj = f;
        EXPECT_EQ(f->vtbl->queryInterface(f, iid->bytes, &obj), kNoInterface);
        EXPECT_EQ(obj, nullptr);
    }
    // The count is a constant 1. The four successful queries above were not released, so a
    // counting object would have answered the first addRef with more than 1.
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(f->vtbl->addRef(f), 1u);
        EXPECT_EQ(f->vtbl->release(f), 1u);
    }
    // Two releases with no matching addRef: a real count would fall to 0 at the first, whereas the
    // factory must keep answering 1.
    EXPECT_EQ(f->vtbl->release(f), 1u);
    EXPECT_EQ(f->vtbl->release(f), 1u);
}

TEST_P(FactoryInfo, HostContextIsRefusedAndNotHeld)
{
    // The context is local and is destroyed before the fixture's module, so a pointer kept by the
    // factory would outlive its object. The zero sum below shows that the factory made none of the
    // counted calls on it.
    testhost::HostContext context;
    EXPECT_EQ(f->vtbl->setHostContext(f, context.context()), kNotImplemented);
    EXPECT_EQ(context.addRefs + context.releases + context.queries, 0);
    EXPECT_EQ(f->vtbl->setHostContext(f, nullptr), kNotImplemented);
}

// Both editions load side by side and a host tells them apart.
// The list of editions, from which the modules and these tests take each
// edition's identity, holds what hosts have always been given: a changed
// identifier or name would make a host lose the plug-in in its projects.
// It holds exactly these, in this order, so that a new edition is added
// here too, and pinned from then on.
TEST(FactoryEditions, ListHoldsTheIdentitiesHostsKnow)
{
    struct Known {
        const char* edition;
        uint32 processorWords[4];
        uint32 controllerWords[4];
        const char* productName;
        const char* controllerName;
        std::vector<std::string> extraExports;
    };
    // Written out by hand rather than taken from the published list, because the other tests draw
    // their expected values from that list and would follow any change to it.
    const Known known[] = {
        {"fx",
         {0x0C511D73, 0xA6DE41DA, 0xBD8B3658, 0xC0B10AD9},
         {0xDFC802BA, 0x451349E4, 0x8C2166FB, 0xB624113A},
         "Quenfadrel 1st-order IIR filter example",
         "Quenfadrel 1st-order IIR filter example Controller",
         {}},
        {"fxpp",
         {0xEBEF712C, 0x02AD4F57, 0x9AB633D4, 0x73A18894},
         {0x9C81C2D8, 0x35FA457C, 0x9D393EF0, 0x81E8F1F4},
         "Quenfadrel 1st-order IIR filter example (C++)",
         "Quenfadrel 1st-order IIR filter example (C++) Controller",
         {"TCharToD"}},
    };
    // Must be fatal: the loop below indexes both lists by the same i and would run past a shorter
    // published list.
    ASSERT_EQ(std::size(published::editionList), std::size(known))
        << "editions/editions.json has another number of editions than the known ones: add a new "
           "edition's identities here (to stay), and never drop an edition hosts know";
    for (size_t i = 0; i < std::size(known); i++) {
        const published::EditionRow& row = published::editionList[i];
        SCOPED_TRACE(row.edition);
        EXPECT_STREQ(known[i].edition, row.edition) << "edition " << i;
        // Compares the ids as four 32-bit words, before classId turns them into bytes, so the
        // pinned values do not depend on the target's byte order.
        for (int w = 0; w < 4; w++) {
            EXPECT_EQ(known[i].processorWords[w], row.processorWords[w]) << "processor word " << w;
            EXPECT_EQ(known[i].controllerWords[w], row.controllerWords[w]) << "controller word " << w;
        }
        EXPECT_STREQ(known[i].productName, row.productName);
        EXPECT_STREQ(known[i].controllerName, row.controllerName);
        std::vector<std::string> extra;
        // The row's export list ends with a null pointer. An edition without extra exports has the
        // null first, which gives an empty vector equal to the {} above.
        for (const char* const* e = row.extraExports; *e; ++e)
            extra.push_back(*e);
        EXPECT_EQ(known[i].extraExports, extra);
    }
}

TEST(FactoryEditions, DifferInIdentifiersAndNames)
{
    // Both modules stay loaded until the test ends, so the differing factory pointers show that
    // each has a factory of its own.
    Module first(testhost::moduleFiles[0].path), second(testhost::moduleFiles[1].path);
    ASSERT_TRUE(first.entered() && second.entered());
    ASSERT_NE(first.factory(), second.factory());
    auto a = first.classes(), b = second.classes();
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    // Compares like with like: processor with processor at 0, controller with controller at 1. The
    // sizes asserted above keep these indices in range.
    for (size_t i = 0; i < 2; i++) {
        EXPECT_NE(memcmp(a[i].cid.bytes, b[i].cid.bytes, 16), 0);
        EXPECT_NE(a[i].name, b[i].name);
    }
    EXPECT_NE(memcmp(a[0].cid.bytes, a[1].cid.bytes, 16), 0);
}

// EditionName supplies the last part of the test name, so an edition called fx gives
// Editions/FactoryInfo.VendorTextsAndFlags/fx. gtest needs these names to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Editions, FactoryInfo, ::testing::ValuesIn(editionExpectations), EditionName());

}  // namespace
