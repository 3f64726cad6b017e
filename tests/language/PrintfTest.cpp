// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Printf.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{

struct Case {
    const char* name;
    QString format;
    std::vector<FormatArg> args;
    QString expected;
};

TEST(Printf, FillsDirectivesInOrder)
{
    const std::vector<Case> cases = {
        {"two integers",
         QStringLiteral("%d/%d file sẽ đổi tên"),
         {3, 5},
         QStringLiteral("3/5 file sẽ đổi tên")},
        {"two texts",
         QStringLiteral("Đã có %@ %@"),
         {QStringLiteral("ảnh.jpg"), QStringLiteral("x")},
         QStringLiteral("Đã có ảnh.jpg x")},
        {"mixed kinds", QStringLiteral("%@: %d"), {QStringLiteral("a"), 7}, QStringLiteral("a: 7")},
        {"zero padded", QStringLiteral("IMG_%03d"), {7}, QStringLiteral("IMG_007")},
        {"padding never cuts", QStringLiteral("%02d"), {100}, QStringLiteral("100")},
        {"sign counts toward the width", QStringLiteral("%04d"), {-5}, QStringLiteral("-005")},
        {"width 12", QStringLiteral("%012d"), {42}, QStringLiteral("000000000042")},
        {"64-bit max",
         QStringLiteral("%d"),
         {std::numeric_limits<qint64>::max()},
         QStringLiteral("9223372036854775807")},
        {"64-bit min",
         QStringLiteral("%03d"),
         {std::numeric_limits<qint64>::min()},
         QStringLiteral("-9223372036854775808")},
        {"long modifiers", QStringLiteral("%ld %lld %i"), {1, 2, 3}, QStringLiteral("1 2 3")},
        {"percent sign", QStringLiteral("100%% của %d"), {4}, QStringLiteral("100% của 4")},
        {"missing argument stays", QStringLiteral("%d và %d"), {1}, QStringLiteral("1 và %d")},
        {"wrong kind stays and uses its argument",
         QStringLiteral("%d %@"),
         {QStringLiteral("a"), QStringLiteral("b")},
         QStringLiteral("%d b")},
        {"unknown directive stays", QStringLiteral("%s %x %"), {1}, QStringLiteral("%s %x %")},
        {"no directives", QStringLiteral("Đổi tên"), {}, QStringLiteral("Đổi tên")},
        {"argument text holding a directive is not expanded",
         QStringLiteral("%@ %d"),
         {QStringLiteral("%d"), 9},
         QStringLiteral("%d 9")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatPrintf(c.format, c.args, QStringLiteral("en_US")), c.expected) << c.name;
        EXPECT_EQ(formatPrintf(c.format, c.args, QStringLiteral("vi_VN")), c.expected) << c.name;
    }
}

TEST(Printf, RunawayWidthIsBounded)
{
    const std::vector<FormatArg> args{1};
    const QString out =
        formatPrintf(QStringLiteral("%099999999999999999999d"), args, QStringLiteral("en_US"));
    EXPECT_LE(out.size(), 4096);
    EXPECT_TRUE(out.endsWith(u'1'));
}

} // namespace
