#include "net/ResumeState.h"

#include <gtest/gtest.h>

namespace
{
TEST(ResumeState, ContentRangeTable)
{
    const struct
    {
        const char* Value;
        bool Valid;
        qint64 First, Last, Total;
    } rows[] = {
        {"bytes 600-999/1000", true, 600, 999, 1000},
        {" bytes 0-0/1 ", true, 0, 0, 1},
        {"bytes 600-999/*", false, 0, 0, 0}, // unknown total: nothing to check against
        {"bytes */1000", false, 0, 0, 0},    // the form of a 416
        {"bytes 700-600/1000", false, 0, 0, 0},
        {"bytes 600-1000/1000", false, 0, 0, 0},
        {"bytes -600-999/1000", false, 0, 0, 0},
        {"bytes 600-999/+1000", false, 0, 0, 0},
        {"items 600-999/1000", false, 0, 0, 0},
        {"bytes 600-999/99999999999999999999", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const auto& row : rows) {
        const auto range = ParseContentRange(row.Value);
        ASSERT_EQ(range.has_value(), row.Valid) << row.Value;
        if (!range)
            continue;
        EXPECT_EQ(range->First, row.First) << row.Value;
        EXPECT_EQ(range->Last, row.Last) << row.Value;
        EXPECT_EQ(range->Total, row.Total) << row.Value;
    }
}

TEST(ResumeState, ValidatorPrefersAStrongETag)
{
    const QByteArray date = "Mon, 01 Jan 2024 00:00:00 GMT";
    EXPECT_EQ(ValidatorOf("\"abc\"", date), "\"abc\"");
    EXPECT_EQ(ValidatorOf("W/\"abc\"", date), date); // a weak one may not go into If-Range
    EXPECT_EQ(ValidatorOf({}, date), date);
    EXPECT_EQ(ValidatorOf("W/\"abc\"", {}), QByteArray());
    EXPECT_EQ(ValidatorOf("\"a\rb\"", {}), QByteArray()); // would break the request line
}

TEST(ResumeState, StateFileRoundTripAndDamage)
{
    const TResumeState state{"\"5f3a-1000\"", 262144000};
    EXPECT_EQ(ParseResumeState(FormatResumeState(state)), state);
    for (const char* damaged : {
             "",
             "Validator: \"x\"\n",
             "Validator: \nTotal: 10\n",
             "Validator: \"x\"\nTotal: -10\n",
             "Validator: \"x\"\nTotal: 0\n",
             "Validator: \"x\"\nTotal: 10 \n",
             "Validator: \"x\"\nTotal: 10\nMore: 1\n",
             "Total: 10\nValidator: \"x\"\n",
         })
        EXPECT_FALSE(ParseResumeState(damaged).has_value()) << damaged;
}

TEST(ResumeState, FilesLieBesideTheTarget)
{
    EXPECT_EQ(PartialFileOf("/music/a b.flv"), "/music/.a b.flv.part");
    EXPECT_EQ(ResumeStateFileOf("/music/a b.flv"), "/music/.a b.flv.part.resume");
}
} // namespace
