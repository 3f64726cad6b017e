// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestSupport.h"
#include "core/RenameEngine.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <unicode/timezone.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CoreTest
{

// Test tables spell texts as UTF-8 literals.
using Texts = std::vector<const char*>;
inline QStringList list(const Texts& texts)
{
    QStringList out;
    for (const char* text : texts)
        out << QString::fromUtf8(text);
    return out;
}

// Files of one real, empty folder: names are not created on disk unless asked, so the
// existence checks of the plan see exactly what a test puts there.
class Folder
{
public:
    Folder() { EXPECT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.path() + u'/' + name; }
    FileUrl url(const QString& name) const { return FileUrl::fromPath(path(name)); }

    RenameFile file(const QString& name, const QDateTime& date = {}) const
    {
        return {url(name), date.isValid() ? date : QDateTime(QDate(2024, 5, 1), QTime(10, 0))};
    }
    std::vector<RenameFile> files(const QStringList& names) const
    {
        std::vector<RenameFile> out;
        for (const QString& name : names)
            out.push_back(file(name));
        return out;
    }
    // Names may hold bytes that are not UTF-8, escaped as NativePath does.
    void create(const QString& name) const
    {
        const int fd = ::open(NativePath::encode(path(name)).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0) << name.toStdString();
        ::close(fd);
    }
    void mkdir(const QString& name) const
    {
        ASSERT_EQ(::mkdir(NativePath::encode(path(name)).constData(), 0755), 0) << name.toStdString();
    }

private:
    QTemporaryDir m_dir;
};

inline QStringList newNames(const RenamePlan& plan)
{
    QStringList out;
    for (const RenamePlan::Item& item : plan.items)
        out << item.newName;
    return out;
}

// The problem of each item by its id ("taken"), empty where there is none.
inline QStringList problems(const RenamePlan& plan)
{
    QStringList out;
    for (const RenamePlan::Item& item : plan.items)
        out << QString(Problems::id(item.problem));
    return out;
}

inline QStringList lastComponents(const std::vector<RenameFile>& files)
{
    QStringList out;
    for (const RenameFile& file : files)
        out << file.url.lastPathComponent();
    return out;
}

// Dates in these tests are written in local time of a fixed zone without daylight
// saving, whatever the machine's own zone is.
inline void useFixedTimeZone()
{
    qputenv("TZ", "Asia/Ho_Chi_Minh");
    tzset();
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Asia/Ho_Chi_Minh"));
}

// One row of a table of names: the rules set on top of the defaults turn `names`, all in
// one empty folder, into `expected`.
struct NameCase {
    const char* what;
    Texts names;
    std::function<void(RenameRules&)> rules;
    Texts expected;
};

#define DECOMPOSED_NGUYEN "Nguye\u0302\u0303n" // "Nguyễn", decomposed

class NameCases : public ::testing::TestWithParam<NameCase>
{
protected:
    static void expectNames(const NameCase& c)
    {
        Folder folder;
        RenameRules rules;
        c.rules(rules);
        EXPECT_EQ(newNames(RenameEngine::plan(folder.files(list(c.names)), rules)), list(c.expected))
            << c.what;
    }
};

} // namespace CoreTest
