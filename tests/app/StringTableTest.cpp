/*
 * Checks that the string table's ids and symbols pair off one to one, then that
 * CString::LoadString finds those strings once the table is registered and stops finding them when
 * the lookup is taken away.
 */
#include "resources/OstracalStrings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/os/CString.h"
#include "resources/OstracalResource.h"

namespace {

TEST(StringTableTest, NumbersAndSymbolsAreUnique) {
    std::map<UINT, std::string> byNumber;
    std::map<std::string, UINT> bySymbol;
    for (const ostra::StringResource& entry : ostra::OstracalStrings::All()) {
        SCOPED_TRACE(entry.symbol);
        // On a duplicate, emplace keeps the first entry, so byNumber[entry.id] in the message
        // still names the earlier symbol.
        EXPECT_TRUE(byNumber.emplace(entry.id, entry.symbol).second)
            << entry.id << " is used by " << byNumber[entry.id] << " and " << entry.symbol;
        EXPECT_TRUE(bySymbol.emplace(entry.symbol, entry.id).second);
        EXPECT_EQ(0, std::string(entry.symbol).rfind("IDS_", 0));
        EXPECT_STREQ(entry.symbol, ostra::OstracalStrings::Symbol(entry.id));
    }
    EXPECT_FALSE(byNumber.empty());
}

TEST(StringTableTest, RegisteredTableServesLoadString) {
    ostra::OstracalStrings::Register();
    CString text;
    ASSERT_TRUE(text.LoadString(IDS_UT_WRONG_TYPE_ERROR_MSG));
    EXPECT_EQ(CString("This registry value is not of the required type.\n"), text);
    ASSERT_TRUE(text.LoadString(104));
    EXPECT_EQ(0, text.Find("OSTRACAL Software Internal Error (%s:%d):\n%s\n"));
    // Id 4 has no entry, which LoadString reports as false and Text as null.
    EXPECT_FALSE(text.LoadString(4));
    EXPECT_EQ(nullptr, ostra::OstracalStrings::Text(4));
    // No lookup remains after this test, so later code that loads strings must register the table
    // again.
    plat::SetStringLookup(nullptr);
    EXPECT_FALSE(text.LoadString(IDS_SLOT_STRING));
}

}  // namespace
