// SPDX-License-Identifier: GPL-3.0-or-later
// A folder made like a phone's camera roll, named by date: bursts shot in one second,
// Live Photos, raw and JPEG a second apart, sidecars, screenshots without Exif, videos
// and downloaded copies.
#include "ModelTestSupport.h"

#include <QFile>
#include <QSet>
#include <QtEndian>

namespace
{

// The smallest JPEG that carries an Exif DateTimeOriginal: SOI, one APP1 segment
// holding a little-endian TIFF block (IFD0 with the Exif pointer, the Exif IFD with
// the date), EOI. Readers look for the date, not the picture.
QByteArray jpegTaken(const char* when) // "yyyy:MM:dd HH:mm:ss"
{
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    auto u16 = [&](quint16 v) { tiff.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) { u16(quint16(v & 0xFFFF)), u16(quint16(v >> 16)); };
    u16(1); // IFD0 at 8: one entry, the Exif IFD pointer
    u16(0x8769), u16(4), u32(1), u32(26);
    u32(0);
    u16(1); // the Exif IFD at 26: DateTimeOriginal, 20 ASCII bytes at 44
    u16(0x9003), u16(2), u32(20), u32(44);
    u32(0);
    tiff.append(when, 19).append('\0');
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray jpeg("\xFF\xD8\xFF\xE1", 4);
    const quint16 length = quint16(payload.size() + 2);
    jpeg.append(char(length >> 8)).append(char(length & 0xFF)).append(payload).append("\xFF\xD9", 2);
    return jpeg;
}

class CameraRoll : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        qputenv("TZ", "Asia/Ho_Chi_Minh");
        tzset();
    }

    void photo(const QString& name, const char* when)
    {
        TestSupport::writeFile(pathOf(name), jpegTaken(when));
    }
    // A file without a date of its own inside: it is dated by the file system.
    void stamped(const QString& name, const QDateTime& when)
    {
        makeFile(name);
        QFile file(pathOf(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }

    void makeRoll()
    {
        for (int i = 1; i <= 6; ++i) // a burst in one second
            photo(QStringLiteral("IMG_%1.JPG").arg(100 + i), "2024:05:01 10:00:00");
        photo(QStringLiteral("IMG_0201.HEIC"), "2024:05:01 11:00:00"); // Live Photos
        stamped(QStringLiteral("IMG_0201.MOV"), at(11, 0, 1));
        stamped(QStringLiteral("IMG_0201.AAE"), at(12, 30, 0));
        photo(QStringLiteral("IMG_0202.HEIC"), "2024:05:01 11:00:00");
        stamped(QStringLiteral("IMG_0202.MOV"), at(11, 0, 1));
        photo(QStringLiteral("IMG_0301.JPG"), "2024:05:01 12:00:00"); // raw + JPEG
        stamped(QStringLiteral("IMG_0301.CR3"), at(12, 0, 1));
        stamped(QStringLiteral("IMG_0301.xmp"), at(13, 0, 0));
        photo(QStringLiteral("IMG_0301 (1).JPG"), "2024:05:01 12:00:00"); // a downloaded copy
        stamped(QStringLiteral("Screenshot_1.PNG"), at(14, 0, 0));        // no Exif
        stamped(QStringLiteral("Screenshot_2.PNG"), at(14, 0, 0));
        stamped(QStringLiteral("VID_0401.MP4"), at(15, 0, 0));
    }

    static QDateTime at(int h, int m, int s) { return QDateTime(QDate(2024, 5, 1), QTime(h, m, s)); }

    QString newNameOf(const RenamePlan& plan, const QString& current) const
    {
        for (const RenamePlan::Item& item : plan.items)
            if (item.file.url.lastPathComponent() == current)
                return item.newName;
        ADD_FAILURE() << current.toStdString();
        return {};
    }
};

TEST_F(CameraRoll, BothOptionsNameEveryFileAndKeepEveryPair)
{
    makeRoll();
    const QStringList before = entries();
    RenameModel model;
    addAndWait(model, {FileUrl::fromPath(dir.path())});
    RenameRules rules;
    rules.useDateName = true;
    rules.fixDuplicates = true;
    rules.companions = true;
    model.setRules(rules);
    const RenamePlan plan = model.plan();

    ASSERT_EQ(plan.items.size(), size_t(before.size()));
    QSet<QString> seen;
    for (const RenamePlan::Item& item : plan.items) {
        EXPECT_TRUE(item.changed()) << item.newName.toStdString();
        EXPECT_EQ(item.problem, Problem::none)
            << item.newName.toStdString() << ": " << Problems::id(item.problem).toString().toStdString();
        EXPECT_FALSE(seen.contains(item.newName.toLower())) << item.newName.toStdString();
        seen.insert(item.newName.toLower());
        const DateSource expected =
            item.file.ext() == QLatin1String("JPG") || item.file.ext() == QLatin1String("HEIC")
                ? DateSource::exif
                : DateSource::file;
        EXPECT_EQ(item.file.dateSource, expected) << item.file.url.path().toStdString();
    }
    EXPECT_EQ(newNameOf(plan, QStringLiteral("IMG_101.JPG")), QStringLiteral("2024-05-01 10.00.00.JPG"));
    for (int i = 2; i <= 6; ++i)
        EXPECT_EQ(newNameOf(plan, QStringLiteral("IMG_%1.JPG").arg(100 + i)),
                  QStringLiteral("2024-05-01 10.00.00-%1.JPG").arg(i));
    // Every pair shares a stem, and the second Live Photo moves with its video.
    const std::pair<const char*, const char*> pairs[] = {
        {"IMG_0201.HEIC", "IMG_0201.MOV"}, {"IMG_0201.HEIC", "IMG_0201.AAE"},
        {"IMG_0202.HEIC", "IMG_0202.MOV"}, {"IMG_0301.JPG", "IMG_0301.CR3"},
        {"IMG_0301.JPG", "IMG_0301.xmp"},
    };
    for (const auto& [lead, companion] : pairs) {
        const QString a = newNameOf(plan, QString::fromLatin1(lead));
        const QString b = newNameOf(plan, QString::fromLatin1(companion));
        EXPECT_EQ(FileUrl::stemOf(a), FileUrl::stemOf(b)) << lead << " " << companion;
    }
    EXPECT_EQ(newNameOf(plan, QStringLiteral("IMG_0202.MOV")), QStringLiteral("2024-05-01 11.00.00-2.MOV"));
    // The copy comes first in the list (by name) and keeps the plain name; the
    // original takes the number with its raw and sidecar.
    EXPECT_EQ(newNameOf(plan, QStringLiteral("IMG_0301 (1).JPG")), QStringLiteral("2024-05-01 12.00.00.JPG"));
    EXPECT_EQ(newNameOf(plan, QStringLiteral("IMG_0301.CR3")), QStringLiteral("2024-05-01 12.00.00-2.CR3"));

    ASSERT_EQ(model.apply(), RenameModel::BatchOutcome::done);
    EXPECT_EQ(entries().size(), before.size());
    ASSERT_EQ(model.undo(), RenameModel::BatchOutcome::done);
    EXPECT_EQ(entries(), before);
    for (const QString& name : before) {
        if (!name.endsWith(QLatin1String("JPG")) && !name.endsWith(QLatin1String("HEIC"))) {
            EXPECT_EQ(contentAt(name), name.toUtf8()) << name.toStdString();
        }
    }
}

TEST_F(CameraRoll, NeitherOptionKeepsTodaysResults)
{
    makeRoll();
    RenameModel model;
    addAndWait(model, {FileUrl::fromPath(dir.path())});
    RenameRules rules;
    rules.useDateName = true;
    model.setRules(rules);
    const RenamePlan plan = model.plan();
    qsizetype duplicates = 0;
    for (const RenamePlan::Item& item : plan.items) {
        EXPECT_EQ(item.follows, -1);
        duplicates += item.problem == Problem::duplicate ? 1 : 0;
    }
    // The burst (6), the two Live Photos' pictures and videos (4), the JPEG and its
    // copy (2), the two screenshots (2).
    EXPECT_EQ(duplicates, 14);
    EXPECT_EQ(newNameOf(plan, QStringLiteral("IMG_0201.MOV")), QStringLiteral("2024-05-01 11.00.01.MOV"));
    EXPECT_FALSE(plan.canApply());
}

} // namespace
