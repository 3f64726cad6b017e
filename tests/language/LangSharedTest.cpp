// SPDX-License-Identifier: GPL-3.0-or-later
#include "language/Lang.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{

// Its own program, so that nothing has made the shared object before this test.
TEST(LangShared, FirstUseFromWorkerThreadsMakesOneObjectOnTheMainThread)
{
    std::vector<Lang*> seen(4, nullptr);
    std::vector<QString> texts(4);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < seen.size(); ++i) {
        workers.emplace_back([&, i] {
            texts[i] = L(QStringLiteral("Đổi tên"));
            seen[i] = &Lang::shared();
        });
    }
    for (auto& worker : workers)
        worker.join();
    for (Lang* lang : seen)
        EXPECT_EQ(lang, seen.front());
    EXPECT_EQ(seen.front()->thread(), QCoreApplication::instance()->thread());
    for (const QString& text : texts)
        EXPECT_FALSE(text.isEmpty());
}

} // namespace
