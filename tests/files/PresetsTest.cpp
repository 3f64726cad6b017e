// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/Presets.h"

#include "../core/RuleFieldSamples.h"
#include "files/BatchJournal.h"
#include "language/Lang.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace
{

// Gives each test a temporary folder of its own and puts the data directory inside it, so presets
// saved by one test are not seen by another and the user's own are not touched.
class PresetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The directory is only named here, not created: the first save of a test has to make it.
        // The presets folder follows this setting, as /data/presets under the temporary folder.
        RenameEngine::BatchJournal::setDirectory(dir.path() + QStringLiteral("/data"));
        // The messages are compared with Vietnamese text in the test of bad files, so the language
        // must be fixed and not taken from the system.
        Lang::shared().install(QStringLiteral("vi"), {});
    }
    // The directory is a global setting. It is reset before the fixture's member deletes the
    // folder, so that no later code is left pointing at a path that is gone.
    void TearDown() override { RenameEngine::BatchJournal::setDirectory({}); }

    // Every entry under the temporary folder, relative to it.
    QStringList everything() const
    {
        QStringList out;
        QDir root(dir.path());
        // Hidden and System bring in dot files and broken links. Without NoDotAndDotDot the walk
        // would enter "." again and again.
        const auto filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        std::function<void(const QString&)> walk = [&](const QString& sub) {
            for (const QFileInfo& info : QDir(dir.path() + sub).entryInfoList(filters)) {
                out << sub + u'/' + info.fileName();
                // A link is listed but not entered, since it could lead out of the temporary
                // folder or back into it.
                if (info.isDir() && !info.isSymLink())
                    walk(sub + u'/' + info.fileName());
            }
        };
        walk(QString());
        return out;
    }

    // Gives each rule a value other than the one it starts with. A field that is forgotten when
    // writing or reading would come back with its default and make the comparison fail.
    static RulesFile everyFieldChanged()
    {
        RulesFile settings;
        forEachRuleField([&](const auto& field) {
            settings.rules.*field.member = RuleFieldSamples::otherValue(settings.rules.*field.member);
        });
        settings.order = SortOrder::date;
        return settings;
    }

    QTemporaryDir dir;
};

TEST_F(PresetsTest, EveryFieldAndTheOrderComeBackFromAPrivateFile)
{
    RulesFile settings = everyFieldChanged();
    // The places from the end whose number has no sign of its own.
    settings.rules.insertAt = {0, true};
    // Success is an empty optional; a failure carries its message. The name is saved with blanks
    // around it and loaded in capitals, so one preset must answer to both, while the name it keeps
    // is the trimmed one in its original letter case.
    ASSERT_EQ(Presets::save(QStringLiteral("  Ảnh cưới  "), settings), std::nullopt);

    const auto loaded = Presets::load(QStringLiteral("ẢNH CƯỚI"));
    ASSERT_TRUE(std::holds_alternative<RulesFile>(loaded)) << std::get<QString>(loaded).toStdString();
    const RulesFile& back = std::get<RulesFile>(loaded);
    EXPECT_TRUE(identical(back.rules, settings.rules));
    EXPECT_EQ(back.order, SortOrder::date);
    EXPECT_EQ(back.name, QStringLiteral("Ảnh cưới"));
    EXPECT_EQ(Presets::list().names, QStringList{QStringLiteral("Ảnh cưới")});

    const QString path = Presets::folder() + u'/' + Presets::fileName(QStringLiteral("Ảnh cưới"));
    // The owner's bits are left out: the file and its folder may differ in those, but neither may
    // give anything to group or others.
    const auto groupOrOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                               QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(path) & groupOrOthers, 0);
    EXPECT_EQ(QFile::permissions(Presets::folder()) & groupOrOthers, 0);
    // The same file as --rules reads, member for member.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("\"caseStyle\": \"lower\"")) << text.constData();
    // The place {0, true} counts zero characters from the end. As a number it would look the same
    // as zero from the start, so it is stored as a word.
    EXPECT_TRUE(text.contains("\"insertAt\": \"end\"")) << text.constData();
    // Nothing else is left in the folder (no temporary file).
    EXPECT_EQ(QDir(Presets::folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(PresetsTest, AnyNameGivesAShortPlainFileInsideTheFolder)
{
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // An e followed by a combining accent, two code points, where the "Café" in the list is meant
    // to be the same name in its composed form.
    const QString decomposed = QStringLiteral("Cafe\u0301");
    const QStringList names{QStringLiteral("../x"),
                            QStringLiteral("/"),
                            QStringLiteral("a/b"),
                            QStringLiteral("..\\..\\x"),
                            nul,
                            QStringLiteral(".hidden"),
                            QStringLiteral("Café"),
                            QStringLiteral("CON"),
                            QStringLiteral("日本語 😀"),
                            QString(Presets::maxNameLength, u'é')};
    QSet<QString> files;
    for (const QString& name : names) {
        const QString file = Presets::fileName(name);
        const std::string shown = name.toStdString();
        EXPECT_FALSE(file.contains(u'/') || file.contains(u'\\') || file.contains(QChar(0))) << shown;
        EXPECT_FALSE(file.startsWith(u'.')) << shown;
        // The bound has to hold for the longest permitted name too, which is the last one in the
        // list.
        EXPECT_LE(file.size(), 60) << shown;
        EXPECT_TRUE(file.endsWith(QLatin1String(".json"))) << shown;
        files.insert(file);
        ASSERT_EQ(Presets::save(name, {}), std::nullopt) << shown;
    }
    // The set drops duplicates, so its size falls below the number of names as soon as two of them
    // map to one file.
    EXPECT_EQ(files.size(), names.size()) << "two names share a file";
    // One preset for one name, whatever its letter case or composition.
    EXPECT_EQ(Presets::fileName(decomposed), Presets::fileName(QStringLiteral("CAFÉ")));
    EXPECT_EQ(Presets::list().names.size(), names.size());
    // A name such as "../x" that was used as a path would show up here, as an entry outside
    // /data/presets.
    for (const QString& entry : everything())
        EXPECT_TRUE(entry == QLatin1String("/data") || entry.startsWith(QLatin1String("/data/presets")))
            << entry.toStdString();

    // One character over the limit is refused, while a name of exactly the limit was saved above.
    // A name of blanks alone is refused as well.
    EXPECT_NE(Presets::save(QString(Presets::maxNameLength + 1, u'x'), {}), std::nullopt);
    EXPECT_NE(Presets::save(QStringLiteral(" \t "), {}), std::nullopt);
}

TEST_F(PresetsTest, RenameAndRemove)
{
    RulesFile settings;
    settings.rules.prefix = QStringLiteral("P-");
    ASSERT_EQ(Presets::save(QStringLiteral("one"), settings), std::nullopt);
    ASSERT_EQ(Presets::save(QStringLiteral("two"), {}), std::nullopt);

    // "TWO" is taken, because names are compared without letter case. Going from "one" to "One" on
    // the next line meets only the preset itself and so is allowed.
    EXPECT_NE(Presets::rename(QStringLiteral("one"), QStringLiteral("TWO")), std::nullopt);
    EXPECT_EQ(Presets::rename(QStringLiteral("one"), QStringLiteral("One")), std::nullopt);
    EXPECT_EQ(Presets::list().names, (QStringList{QStringLiteral("One"), QStringLiteral("two")}));
    EXPECT_EQ(Presets::rename(QStringLiteral("one"), QStringLiteral("three")), std::nullopt);
    EXPECT_EQ(Presets::list().names, (QStringList{QStringLiteral("three"), QStringLiteral("two")}));
    // The prefix identifies the settings: they must have followed the preset through both renames.
    EXPECT_EQ(std::get<RulesFile>(Presets::load(QStringLiteral("three"))).rules.prefix, QStringLiteral("P-"));

    EXPECT_EQ(Presets::remove(QStringLiteral("two")), std::nullopt);
    EXPECT_NE(Presets::remove(QStringLiteral("two")), std::nullopt);
    EXPECT_EQ(Presets::list().names, QStringList{QStringLiteral("three")});
    EXPECT_TRUE(std::holds_alternative<QString>(Presets::load(QStringLiteral("two"))));
}

TEST_F(PresetsTest, BadFilesAreReportedAndLeftAlone)
{
    const QString good = QStringLiteral("{\"version\": 1, \"name\": \"x\", \"prefix\": \"A\"}");
    struct Case {
        const char* name;
        QByteArray bytes;
        std::function<void(const QString& path)> spoil;
        const char* reported; // part of the message
    };
    const QString other = dir.path() + QStringLiteral("/elsewhere.json");
    // A case with empty bytes lets its spoil function create the file. An empty reported text is
    // contained in any message, so for those cases only the path in the message is checked. The
    // prefix of the case that is too large fills the whole permitted size by itself, and the JSON
    // around it goes beyond it.
    const std::vector<Case> cases{
        {"newer version", "{\"version\": 2, \"name\": \"x\"}", {}, "mới hơn"},
        {"damaged", "{\"name\": \"x\", ", {}, "JSON"},
        {"unknown field", "{\"name\": \"x\", \"prefixx\": \"A\"}", {}, "prefixx"},
        {"bad value", "{\"name\": \"x\", \"caseStyle\": \"shouty\"}", {}, "caseStyle"},
        {"another preset's name", "{\"name\": \"y\"}", {}, "\"y\""},
        {"too large",
         "{\"name\": \"x\", \"prefix\": \"" + QByteArray(Presets::maxFileSize, 'a') + "\"}",
         {},
         ""},
        {"readable by others", good.toUtf8(),
         [](const QString& p) { QFile::setPermissions(p, QFile::permissions(p) | QFileDevice::ReadOther); },
         ""},
        {"a link",
         {},
         [&](const QString& p) {
             QFile f(other);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(good.toUtf8());
             f.close();
             // The target is a valid preset that only its owner can read, so being a link is the
             // only reason left to refuse it.
             f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
             ASSERT_TRUE(QFile::link(other, p));
         },
         ""},
        {"another user's", good.toUtf8(),
         [](const QString& p) {
             if (::geteuid() != 0 || ::chown(QFile::encodeName(p).constData(), 65534, 65534) != 0)
                 GTEST_SKIP() << "needs root to give the file away";
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the folder and the link's target are cleared, so that each case meets exactly one
        // file and the count of one problem holds.
        QDir(Presets::folder()).removeRecursively();
        QFile::remove(other);
        ASSERT_TRUE(QDir().mkpath(Presets::folder()));
        const QString path = Presets::folder() + u'/' + Presets::fileName(QStringLiteral("x"));
        // The link case must find no file at this path, because QFile::link does not replace an
        // existing one.
        if (!c.bytes.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
            f.close();
            // The permissions are narrowed before spoil runs. Otherwise a permissive umask could
            // make every case fail for being readable by others and hide the fault it is about.
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        if (c.spoil)
            c.spoil(path);
        // The state is recorded after the spoiling and before the first call to Presets, so the
        // comparison at the end shows only what those calls changed.
        const QStringList before = everything();
        QFile::Permissions mode = QFileInfo(path).permissions();

        const Presets::Listing listing = Presets::list();
        EXPECT_TRUE(listing.names.isEmpty());
        ASSERT_EQ(listing.problems.size(), 1);
        EXPECT_TRUE(listing.problems[0].contains(path)) << listing.problems[0].toStdString();
        EXPECT_TRUE(listing.problems[0].contains(QString::fromUtf8(c.reported)))
            << listing.problems[0].toStdString();
        EXPECT_TRUE(std::holds_alternative<QString>(Presets::load(QStringLiteral("x"))));
        // Saving is refused too: a file that cannot be read as this preset is not overwritten,
        // even though the new settings are valid. The rename goes to "y", a name no file has, so
        // its refusal comes from the source.
        EXPECT_NE(Presets::save(QStringLiteral("x"), {}), std::nullopt);
        EXPECT_NE(Presets::remove(QStringLiteral("x")), std::nullopt);
        EXPECT_NE(Presets::rename(QStringLiteral("x"), QStringLiteral("y")), std::nullopt);

        EXPECT_EQ(everything(), before);
        EXPECT_EQ(QFileInfo(path).permissions(), mode);
        if (!c.bytes.isEmpty()) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) {
                EXPECT_EQ(f.readAll(), c.bytes);
            }
        }
    }
}

TEST_F(PresetsTest, AnExportedPresetImportsWithItsSettings)
{
    RulesFile settings = everyFieldChanged();
    // The exported file takes its name from the settings, unlike save, which is given one.
    // everyFieldChanged sets no name, so it is set here.
    settings.name = QStringLiteral("Tuần");
    const QString path = dir.path() + QStringLiteral("/out.json");
    ASSERT_EQ(Presets::writeExported(path, settings), std::nullopt);
    const auto read = Presets::readExported(path);
    ASSERT_TRUE(std::holds_alternative<RulesFile>(read)) << std::get<QString>(read).toStdString();
    EXPECT_TRUE(identical(std::get<RulesFile>(read).rules, settings.rules));
    EXPECT_EQ(std::get<RulesFile>(read).name, settings.name);
    EXPECT_EQ(std::get<RulesFile>(read).order, settings.order);
}

} // namespace
