// SPDX-License-Identifier: GPL-3.0-or-later
#include "language/Lang.h"

#include <gtest/gtest.h>

namespace
{

// Problem texts and option labels are checked by their Vietnamese keys, so the tests
// speak Vietnamese whatever the machine's language is.
class VietnameseInForce : public ::testing::Environment
{
public:
    void SetUp() override { Lang::shared().install(QStringLiteral("vi"), {}); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new VietnameseInForce);

} // namespace
