// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/BatchJournal.h"
#include "language/Lang.h"
#include "media/ImageMetadata.h"
#include "model/RenameModel.h"

#include "TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A model under test with Vietnamese in force (the texts are then their own keys) and
// a fresh folder of files on disk.
class ModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initializeImageMetadata();
        Lang::shared().install(QStringLiteral("vi"), {});
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(journalDir.isValid());
        RenameEngine::BatchJournal::setDirectory(journalDir.path());
    }

    QString pathOf(const QString& name) const { return dir.filePath(name); }
    FileUrl urlOf(const QString& name) const { return FileUrl::fromPath(pathOf(name)); }

    // Each file holds its own name, so that a test can tell where every file's bytes went.
    FileUrl makeFile(const QString& name) const
    {
        TestSupport::writeFile(pathOf(name), name.toUtf8());
        return urlOf(name);
    }

    // Names of the folder's entries, hidden ones included, sorted.
    QStringList entries(const QString& sub = {}) const
    {
        QDir d(sub.isEmpty() ? dir.path() : pathOf(sub));
        return d.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    // The bytes a file was made with, now at `name`.
    QByteArray contentAt(const QString& name) const { return TestSupport::readFile(pathOf(name)); }

    static QStringList namesOf(const std::vector<RenameFile>& files)
    {
        QStringList names;
        for (const RenameFile& f : files)
            names << f.url.lastPathComponent();
        return names;
    }

    static QStringList newNamesOf(const RenamePlan& plan)
    {
        QStringList names;
        for (const RenamePlan::Item& item : plan.items)
            names << item.newName;
        return names;
    }

    // Adds and waits until this add's files are merged.
    static void addAndWait(RenameModel& model, const std::vector<FileUrl>& urls)
    {
        QSignalSpy merged(&model, &RenameModel::filesChanged);
        model.add(urls);
        ASSERT_TRUE(merged.wait(60000));
    }

    QTemporaryDir dir;
    QTemporaryDir journalDir;
};

// A list of texts written as UTF-8 literals.
inline QStringList strings(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* t : texts)
        list << QString::fromUtf8(t);
    return list;
}

inline QString appliedText(int count)
{
#ifdef Q_OS_MACOS
    return QStringLiteral("Đã đổi tên %1 file. Bấm ⌘Z nếu muốn hoàn tác.").arg(count);
#else
    return QStringLiteral("Đã đổi tên %1 file. Bấm Ctrl+Z nếu muốn hoàn tác.").arg(count);
#endif
}
