// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RenamePlan.h"
#include "files/BatchJournal.h"
#include "language/Lang.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

#include <utility>
#include <vector>

// A real temporary folder of small files, each with bytes of its own, and a journal
// folder of its own so that tests never share a journal.
class TestFolder
{
public:
    TestFolder()
    {
        EXPECT_TRUE(m_dir.isValid());
        QDir().mkpath(journalDir());
        RenameEngine::BatchJournal::setDirectory(journalDir());
        QDir().mkpath(m_dir.path() + QStringLiteral("/files"));
        Lang::shared().install(QStringLiteral("vi"), {});
    }
    ~TestFolder()
    {
        FileOps::setMoveHookForTesting({});
        FileOps::setRefusalsForTesting({});
        RenameEngine::BatchJournal::setDirectory({});
    }

    QString journalDir() const { return m_dir.path() + QStringLiteral("/journal"); }
    QString folder() const { return m_dir.path() + QStringLiteral("/files"); }
    QString path(const QString& name) const { return folder() + u'/' + name; }
    FileUrl url(const QString& name) const { return FileUrl::fromPath(path(name)); }

    void write(const QString& name, const QString& text)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(text.toUtf8());
    }
    // Every file gets its own name as its bytes, so a file can be followed by content.
    void create(const QStringList& names)
    {
        for (const QString& name : names)
            write(name, name);
    }

    // Every entry, hidden ones too, mapped to its text.
    QMap<QString, QString> contents() const
    {
        QMap<QString, QString> map;
        const QStringList names = QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : names) {
            QFile file(path(name));
            file.open(QIODevice::ReadOnly);
            map.insert(name, QString::fromUtf8(file.readAll()));
        }
        return map;
    }
    QStringList temporaryNames() const
    {
        QStringList found;
        for (const QString& name : contents().keys())
            if (name.startsWith(QStringLiteral(".nomira-")))
                found << name;
        return found;
    }
    QStringList journalFiles() const
    {
        return QDir(journalDir())
            .entryList({QStringLiteral("rename-journal*.json*")}, QDir::Files | QDir::Hidden | QDir::System);
    }
    // Everything in the journal folder but the lock that keeps batches apart.
    QStringList journalLeftovers() const
    {
        QStringList names = QDir(journalDir()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeAll(QStringLiteral("rename-batch.lock"));
        return names;
    }

    // A plan of (current name, new name) pairs in this folder.
    RenamePlan plan(const std::vector<std::pair<QString, QString>>& renames) const
    {
        RenamePlan plan;
        for (const auto& [from, to] : renames)
            plan.items.push_back({RenameFile{url(from), QDateTime::currentDateTime()}, to, Problem::none});
        return plan;
    }

private:
    QTemporaryDir m_dir;
};

// Fails the moves whose 1-based numbers are listed, with a recognisable text; counts
// every move.
struct MoveFaults {
    std::vector<int> failing;
    int calls = 0;
    void install()
    {
        FileOps::setMoveHookForTesting([this](const QString& from, const QString&) -> std::optional<QString> {
            ++calls;
            if (std::find(failing.begin(), failing.end(), calls) != failing.end())
                return QStringLiteral("injected failure moving %1").arg(from);
            return std::nullopt;
        });
    }
};
