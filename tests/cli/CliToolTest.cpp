// SPDX-License-Identifier: GPL-3.0-or-later
// Runs of nomira-cli on real temporary folders: its outputs and exit statuses, apply
// and undo across runs, and the batch that is killed half way and recovered by the
// next start.
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "files/BatchJournal.h"
#include "files/Presets.h"
#include "platform/FileUrl.h"

#ifndef Q_OS_WIN
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace
{

QStringList strings(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* t : texts)
        list << QString::fromUtf8(t);
    return list;
}

struct ToolRun {
    int exitCode = -1;
    QList<QJsonObject> lines; // stdout, one JSON object per line (with --json)
    QString output;           // stdout
    QString errors;           // stderr
};

class CliToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(data.isValid());
        ASSERT_TRUE(scratch.isValid());
        ASSERT_TRUE(QFile::exists(program())) << program().toStdString();
    }

    static QString program()
    {
#ifdef Q_OS_WIN
        return TestSupport::binDir() + QStringLiteral("/nomira-cli.exe");
#else
        return TestSupport::binDir() + QStringLiteral("/nomira-cli");
#endif
    }

    // The child keeps its journal in a data folder of this test, never the user's.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        env.remove(QStringLiteral("NOMIRA_TEST_SLOW_MOVES_US"));
        return env;
    }

    // Runs the program in Vietnamese unless the arguments say otherwise.
    ToolRun run(QStringList args) const
    {
        if (!args.contains(QStringLiteral("--lang")))
            args.prepend(QStringLiteral("--lang=vi"));
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program(), args);
        EXPECT_TRUE(p.waitForFinished(120000));
        ToolRun r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.errors = QString::fromUtf8(p.readAllStandardError());
        const QByteArray out = p.readAllStandardOutput();
        r.output = QString::fromUtf8(out);
        if (!args.contains(QStringLiteral("--json")))
            return r;
        for (const QByteArray& line : out.split('\n')) {
            if (line.isEmpty())
                continue;
            QJsonParseError error{};
            QJsonDocument doc = QJsonDocument::fromJson(line, &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
            r.lines << doc.object();
        }
        return r;
    }

    QString path(const QString& name) const
    {
        return dir.filePath(name);
    }

    void makeFile(const QString& name, const QByteArray& bytes) const
    {
        TestSupport::writeFile(path(name), bytes);
    }

    QString rulesFile(const QByteArray& json) const
    {
        const QString file = scratch.filePath(QStringLiteral("rules.json"));
        TestSupport::writeFile(file, json);
        return file;
    }

    QStringList entries() const
    {
        return QDir(dir.path())
            .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir;
    QTemporaryDir data;    // the child's XDG_DATA_HOME
    QTemporaryDir scratch; // rules files
};

TEST_F(CliToolTest, PrintsThePlanInOrderWithProblemsAndTheSummary)
{
    makeFile(QStringLiteral("b photo.JPG"), "b");
    makeFile(QStringLiteral("a photo.jpg"), "a");
    makeFile(QStringLiteral("c.txt"), "c");
    makeFile(QStringLiteral("taken.txt"), "outside");
    const QString rules = rulesFile(R"({"find": "c", "replace": "taken", "spaces": "Đổi thành -",
                                        "lowercaseExtension": true, "order": "Theo tên"})");

    ToolRun r =
        run({QStringLiteral("--json"), QStringLiteral("--rules"), rules, path(QStringLiteral("c.txt")),
             path(QStringLiteral("b photo.JPG")), path(QStringLiteral("a photo.jpg"))});

    ASSERT_EQ(r.exitCode, 1) << r.errors.toStdString(); // a problem blocks the batch
    ASSERT_EQ(r.lines.size(), 4);
    const QJsonObject& a = r.lines[0];
    EXPECT_EQ(a[QLatin1String("current")].toString(), QStringLiteral("a photo.jpg"));
    EXPECT_EQ(a[QLatin1String("new")].toString(), QStringLiteral("a-photo.jpg"));
    EXPECT_TRUE(a[QLatin1String("problem")].isNull());
    EXPECT_EQ(a[QLatin1String("changed")].toBool(), true);
    EXPECT_EQ(a[QLatin1String("path")].toString(), path(QStringLiteral("a photo.jpg")));
    EXPECT_EQ(r.lines[1][QLatin1String("new")].toString(), QStringLiteral("b-photo.jpg"));
    const QJsonObject& c = r.lines[2];
    EXPECT_EQ(c[QLatin1String("new")].toString(), QStringLiteral("taken.txt"));
    EXPECT_EQ(c[QLatin1String("code")].toString(), QStringLiteral("taken"));
    EXPECT_FALSE(c[QLatin1String("problem")].toString().isEmpty());
    EXPECT_TRUE(a[QLatin1String("code")].isNull());
    EXPECT_EQ(r.lines[3],
              QJsonObject({{QStringLiteral("canApply"), false}, {QStringLiteral("problemCount"), 1}}));
}

TEST_F(CliToolTest, BadRulesFileIsAnErrorWithExitCodeTwo)
{
    makeFile(QStringLiteral("a.txt"), "a");
    struct Case {
        const char* name;
        QByteArray json;
    };
    const std::vector<Case> cases = {
        {"not JSON", R"({"prefix": )"},
        {"not an object", R"(["prefix"])"},
        {"text given a number", R"({"prefix": 3})"},
        {"flag given a text", R"({"numbering": "true"})"},
        {"fractional number", R"({"numberStart": 1.5})"},
        {"unknown option value", R"({"caseStyle": "shout"})"},
        {"unknown order", R"({"order": "Theo tên "})"},
        {"unknown member", R"({"prefx": "x-"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun r = run({QStringLiteral("--json"), QStringLiteral("--rules"), rulesFile(c.json),
                         QStringLiteral("--apply"), path(QStringLiteral("a.txt"))});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.lines.isEmpty());
        EXPECT_FALSE(r.errors.trimmed().isEmpty());
    }
    ToolRun missing = run({QStringLiteral("--rules"), scratch.filePath(QStringLiteral("none.json")),
                           path(QStringLiteral("a.txt"))});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.errors.contains(QStringLiteral("none.json"))) << missing.errors.toStdString();
    EXPECT_EQ(entries(), strings({"a.txt"}));
}

TEST_F(CliToolTest, ApplyThenUndoPrintsBothMessagesAndLeavesTheFolderAsItWas)
{
    makeFile(QStringLiteral("a.txt"), "a");
    makeFile(QStringLiteral("b.txt"), "b");
    const QString rules = rulesFile(R"({"numbering": true, "numberPosition": "Thay cả tên", "numberStart": 7,
                                        "prefix": "IMG_"})");

    ToolRun r = run({QStringLiteral("--json"), QStringLiteral("--rules"), rules, QStringLiteral("--apply"),
                     QStringLiteral("--undo"), dir.path()});

    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    ASSERT_EQ(r.lines.size(), 5);
    EXPECT_EQ(r.lines[0][QLatin1String("new")].toString(), QStringLiteral("IMG_07.txt"));
    EXPECT_EQ(r.lines[2][QLatin1String("canApply")].toBool(), true);
    // This program's undo, not the window's key.
    const QString applied = QStringLiteral("Đã đổi tên 2 file. Chạy nomira-cli --undo nếu muốn hoàn tác.");
    EXPECT_EQ(r.lines[3][QLatin1String("message")].toString(), applied);
    EXPECT_EQ(r.lines[4][QLatin1String("message")].toString(),
              QStringLiteral("Đã trả lại tên cũ cho 2 file."));
    EXPECT_EQ(entries(), strings({"a.txt", "b.txt"}));
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("a.txt"))), QByteArray("a"));

    // Applied alone, the names stay.
    ToolRun applied2 = run({QStringLiteral("--rules"), rules, QStringLiteral("--apply"), dir.path()});
    ASSERT_EQ(applied2.exitCode, 0);
    EXPECT_EQ(entries(), strings({"IMG_07.txt", "IMG_08.txt"}));
}

// Scripts match problems on their code: the same in every language, while the text
// follows --lang.
TEST_F(CliToolTest, JsonCodesAreTheSameInEveryLanguage)
{
    makeFile(QStringLiteral("a.txt"), "a");
    makeFile(QStringLiteral("b.txt"), "b");
    makeFile(QStringLiteral("A.txt"), "outside the list");
    const QString rules = rulesFile(R"({"caseStyle": "upper"})");
    auto runIn = [&](const char* language) {
        return run({QStringLiteral("--json"), QStringLiteral("--lang=") + QLatin1String(language),
                    QStringLiteral("--rules"), rules, path(QStringLiteral("a.txt")),
                    path(QStringLiteral("b.txt"))});
    };
    const ToolRun en = runIn("en");
    const ToolRun vi = runIn("vi");
    ASSERT_EQ(en.exitCode, 1) << en.errors.toStdString();
    ASSERT_EQ(vi.exitCode, 1) << vi.errors.toStdString();
    ASSERT_EQ(en.lines.size(), 3);
    ASSERT_EQ(vi.lines.size(), 3);
    EXPECT_EQ(en.lines[0][QLatin1String("new")].toString(), QStringLiteral("A.txt"));
    EXPECT_EQ(en.lines[1][QLatin1String("new")].toString(), QStringLiteral("B.txt"));
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(en.lines[row][QLatin1String("code")], vi.lines[row][QLatin1String("code")]) << row;
    EXPECT_EQ(en.lines[0][QLatin1String("code")].toString(), QStringLiteral("taken"));
    EXPECT_TRUE(en.lines[1][QLatin1String("code")].isNull());
    EXPECT_NE(en.lines[0][QLatin1String("problem")], vi.lines[0][QLatin1String("problem")]);
}

TEST_F(CliToolTest, ReadablePreviewInTheChosenLanguage)
{
    makeFile(QStringLiteral("a b.txt"), "a");
    makeFile(QStringLiteral("keep.txt"), "k");
    makeFile(QStringLiteral("x.txt"), "x");
    makeFile(QStringLiteral("x-y.txt"), "outside the list");

    ToolRun r = run({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--spaces"),
                     QStringLiteral("dash"), QStringLiteral("--find=x"), QStringLiteral("--replace=x y"),
                     path(QStringLiteral("a b.txt")), path(QStringLiteral("keep.txt")),
                     path(QStringLiteral("x.txt"))});

    EXPECT_EQ(r.exitCode, 1) << r.errors.toStdString();
    const QStringList lines = r.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << r.output.toStdString();
    EXPECT_EQ(lines[0], dir.path() + QLatin1Char(':'));
    EXPECT_EQ(lines[1], QStringLiteral("  a b.txt   → a-b.txt"));
    EXPECT_EQ(lines[2], QStringLiteral("  keep.txt  = keep.txt"));
    EXPECT_EQ(lines[3], QStringLiteral("  x.txt     → x-y.txt"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("            ! "))) << lines[4].toStdString();
    EXPECT_FALSE(lines[4].contains(QStringLiteral("Đã có"))) << "problem texts follow --lang";
    EXPECT_EQ(lines[5], QStringLiteral("1 name to fix"));

    QFile::remove(path(QStringLiteral("x-y.txt")));
    ToolRun fine = run({QStringLiteral("--lang=en"), QStringLiteral("--spaces=dash"), dir.path()});
    EXPECT_EQ(fine.exitCode, 0) << fine.errors.toStdString();
    EXPECT_TRUE(fine.output.endsWith(QStringLiteral("\n1 of 3 to rename\n"))) << fine.output.toStdString();
    EXPECT_TRUE(fine.errors.isEmpty()) << fine.errors.toStdString();
}

TEST_F(CliToolTest, ControlCharactersOfNamesNeverReachTheTerminal)
{
    makeFile(QStringLiteral("bad\x1b[2Jname\n.txt"), "a");
    ToolRun r = run({QStringLiteral("--prefix=x-"), dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_FALSE(r.output.contains(QChar(0x1b)));
    EXPECT_TRUE(r.output.contains(QStringLiteral("  bad?[2Jname?.txt  → x-bad?[2Jname?.txt\n")))
        << r.output.toStdString();
    ToolRun json = run({QStringLiteral("--json"), QStringLiteral("--prefix=x-"), dir.path()});
    ASSERT_EQ(json.lines.size(), 2);
    EXPECT_EQ(json.lines[0][QLatin1String("current")].toString(), QStringLiteral("bad\x1b[2Jname\n.txt"));
}

TEST_F(CliToolTest, OptionsGiveTheSameOutputAsTheSameRulesFile)
{
    makeFile(QStringLiteral("Ảnh Đà Lạt.JPG"), "1");
    makeFile(QStringLiteral("b.txt"), "2");
    struct Case {
        const char* name;
        QStringList options;
        QByteArray json;
    };
    const std::vector<Case> cases = {
        {"numbering and letter case",
         {QStringLiteral("--number=9"), QStringLiteral("--digits"), QStringLiteral("3"),
          QStringLiteral("--position"), QStringLiteral("before"), QStringLiteral("--separator=_"),
          QStringLiteral("--case=upper"), QStringLiteral("--order"), QStringLiteral("name")},
         R"({"numbering": true, "numberStart": 9, "numberDigits": 3, "numberPosition": "Trước tên",
             "numberSeparator": "_", "caseStyle": "CHỮ HOA", "order": "Theo tên"})"},
        {"texts, accents and extension",
         {QStringLiteral("--prefix"), QStringLiteral("2026 "), QStringLiteral("--suffix=-x"),
          QStringLiteral("--remove-accents"), QStringLiteral("--lowercase-extension"),
          QStringLiteral("--find=b"), QStringLiteral("--replace=B"), QStringLiteral("--match-case"),
          QStringLiteral("--spaces"), QStringLiteral("Đổi thành _")},
         R"({"prefix": "2026 ", "suffix": "-x", "removeAccents": true, "lowercaseExtension": true,
             "find": "b", "replace": "B", "matchCase": true, "spaces": "Đổi thành _"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun byOptions = run(QStringList{QStringLiteral("--json")} + c.options + QStringList{dir.path()});
        ToolRun byFile =
            run({QStringLiteral("--json"), QStringLiteral("--rules"), rulesFile(c.json), dir.path()});
        EXPECT_EQ(byOptions.exitCode, 0) << byOptions.errors.toStdString();
        EXPECT_EQ(byOptions.output, byFile.output);
        ToolRun defaults = run({QStringLiteral("--json"), dir.path()});
        EXPECT_NE(byOptions.output, defaults.output);
    }
}

// An option that the other rules leave without effect on any file is told on stderr;
// the plan is the one without it. Options that can act are not told.
TEST_F(CliToolTest, OptionsWithoutEffectAreWarnedAboutAndChangeNothing)
{
    makeFile(QStringLiteral("a b.txt"), "a");
    makeFile(QStringLiteral("c.txt"), "c");
    struct Case {
        const char* name;
        QStringList args;
        QStringList without; // the same run without the option that does nothing
        const char* option;  // the option told about, or nothing
    };
    const QString replaceX = QStringLiteral("--replace=x");
    const QString number = QStringLiteral("--number");
    const QString replacePosition = QStringLiteral("--position=replace");
    const std::vector<Case> cases = {
        {"replace without find",
         {replaceX, QStringLiteral("--prefix=p")},
         {QStringLiteral("--prefix=p")},
         "--replace"},
        {"match case without find", {QStringLiteral("--match-case")}, {}, "--match-case"},
        {"digits without numbering", {QStringLiteral("--digits=4")}, {}, "--digits"},
        {"separator without numbering", {QStringLiteral("--separator=_")}, {}, "--separator"},
        {"position without numbering", {QStringLiteral("--position=before")}, {}, "--position"},
        {"find when the number is the name",
         {number, replacePosition, QStringLiteral("--find=a"), replaceX},
         {number, replacePosition},
         "--find"},
        {"date when the number is the name",
         {number, replacePosition, QStringLiteral("--date")},
         {number, replacePosition},
         "--date"},
        {"separator when the number is the name",
         {number, replacePosition, QStringLiteral("--separator=_")},
         {number, replacePosition},
         "--separator"},
        // find and replace work on the date text too.
        {"find with the date", {QStringLiteral("--date"), QStringLiteral("--find=-")}, {}, nullptr},
        {"replace with find", {QStringLiteral("--find=a"), replaceX}, {}, nullptr},
        {"numbering options with numbering",
         {number, QStringLiteral("--digits=3"), QStringLiteral("--separator=_")},
         {},
         nullptr},
        {"find from the rules file",
         {QStringLiteral("--rules"), rulesFile(R"({"find": "a"})"), replaceX},
         {},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& form : {QStringLiteral("--json"), QStringLiteral("--lang=vi")}) {
            ToolRun r = run(QStringList{form} + c.args + QStringList{dir.path()});
            EXPECT_LE(r.exitCode, 1) << r.errors.toStdString(); // two files of one second share a date name
            if (!c.option) {
                EXPECT_TRUE(r.errors.isEmpty()) << r.errors.toStdString();
                continue;
            }
            EXPECT_TRUE(r.errors.contains(
                QStringLiteral("cảnh báo: %1 không có tác dụng").arg(QLatin1String(c.option))))
                << r.errors.toStdString();
            ToolRun without = run(QStringList{form} + c.without + QStringList{dir.path()});
            EXPECT_EQ(r.output, without.output);
        }
    }
    EXPECT_EQ(entries(), strings({"a b.txt", "c.txt"}));
}

// More files than one add takes: --apply renames none of them unless told to take
// the part; a preview only warns.
TEST_F(CliToolTest, ABatchOverTheLimitIsRefusedUnlessThePartIsAccepted)
{
    const QString folder = dir.filePath(QStringLiteral("many"));
    ASSERT_TRUE(QDir().mkpath(folder));
    constexpr int total = 20002;
    for (int i = 0; i < total; ++i) {
        QFile f(folder + QStringLiteral("/f%1.txt").arg(i, 5, 10, QLatin1Char('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto renamed = [&] { return QDir(folder).entryList({QStringLiteral("x-*")}, QDir::Files).size(); };

    ToolRun preview = run({QStringLiteral("--lang=en"), QStringLiteral("--prefix=x-"), folder});
    EXPECT_EQ(preview.exitCode, 0) << preview.errors.toStdString();
    EXPECT_TRUE(preview.errors.contains(QStringLiteral("Only the first 20000 files were added.")))
        << preview.errors.toStdString();

    ToolRun refused = run({QStringLiteral("--lang=en"), QStringLiteral("--json"),
                           QStringLiteral("--prefix=x-"), QStringLiteral("--apply"), folder});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("2 files were left out")))
        << refused.errors.toStdString();
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("--accept-partial"))) << refused.errors.toStdString();
    EXPECT_TRUE(refused.lines.isEmpty());
    EXPECT_EQ(renamed(), 0);

    ToolRun accepted = run({QStringLiteral("--prefix=x-"), QStringLiteral("--apply"),
                            QStringLiteral("--accept-partial"), folder});
    EXPECT_EQ(accepted.exitCode, 0) << accepted.errors.toStdString();
    EXPECT_EQ(renamed(), 20000);
}

#ifndef Q_OS_WIN
// A folder that cannot be listed is an error that names it, never "no files". Root
// reads every folder: the program then runs as another user.
TEST_F(CliToolTest, AnUnreadableFolderIsAnErrorNamingIt)
{
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    makeFile(QStringLiteral("locked/a.txt"), "a");
    makeFile(QStringLiteral("open.txt"), "o");
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    const bool root = ::geteuid() == 0;
    QTemporaryDir otherData;
    if (root) {
        // The other user reaches the files and keeps his journal in a folder of his.
        ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
        ::chmod(QFile::encodeName(otherData.path()).constData(), 0777);
    }

    QProcess p;
    QProcessEnvironment env = environment();
    if (root)
        env.insert(QStringLiteral("XDG_DATA_HOME"), otherData.path());
    p.setProcessEnvironment(env);
    if (root) {
        p.setChildProcessModifier([] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(125);
        });
    }
    p.start(program(), {QStringLiteral("--lang=en"), QStringLiteral("--prefix=x-"), QStringLiteral("--apply"),
                        path(QStringLiteral("open.txt")), locked});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    ASSERT_NE(p.exitCode(), 125) << "cannot run as another user";
    EXPECT_EQ(p.exitCode(), 2) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Couldn’t read ") + locked)) << errors.toStdString();
    EXPECT_EQ(entries(), strings({"open.txt"})) << "nothing renamed";
}
#endif

TEST_F(CliToolTest, ExitStatuses)
{
    makeFile(QStringLiteral("a.txt"), "a");
    makeFile(QStringLiteral("b.txt"), "b");
    struct Case {
        const char* name;
        QStringList args;
        int status;
    };
    const std::vector<Case> cases = {
        {"nothing to do", {path(QStringLiteral("a.txt"))}, 0},
        {"no arguments at all", {}, 2},
        {"rules but no files", {QStringLiteral("--prefix=x")}, 2},
        {"a preview", {QStringLiteral("--prefix=x"), dir.path()}, 0},
        {"a preview with a problem",
         {QStringLiteral("--find=a"), QStringLiteral("--replace=b"), dir.path()},
         1},
        {"an apply with a problem",
         {QStringLiteral("--apply"), QStringLiteral("--find=a"), QStringLiteral("--replace=b"), dir.path()},
         1},
        {"an apply with nothing to do", {QStringLiteral("--apply"), dir.path()}, 0},
        {"an unknown option", {QStringLiteral("--colour"), dir.path()}, 2},
        {"a bad option value", {QStringLiteral("--case=shout"), dir.path()}, 2},
        {"undo with nothing to undo", {QStringLiteral("--undo")}, 0},
        {"a file that is not there", {QStringLiteral("--apply"), path(QStringLiteral("none.txt"))}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun r = run(c.args);
        EXPECT_EQ(r.exitCode, c.status) << r.output.toStdString() << r.errors.toStdString();
        EXPECT_EQ(entries(), strings({"a.txt", "b.txt"}));
    }

    ToolRun bare = run({QStringLiteral("--lang=en")});
    EXPECT_TRUE(bare.output.isEmpty());
    EXPECT_TRUE(bare.errors.startsWith(QStringLiteral("Usage: nomira-cli"))) << bare.errors.toStdString();

    ToolRun version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, QStringLiteral("nomira-cli " NOMIRA_VERSION "\n"));
    ToolRun help = run({QStringLiteral("--help"), QStringLiteral("--lang=en")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.startsWith(QStringLiteral("Usage: nomira-cli"))) << help.output.toStdString();
}

TEST_F(CliToolTest, ApplyInOneRunUndoInTheNext)
{
    makeFile(QStringLiteral("a.txt"), "a");
    makeFile(QStringLiteral("b.txt"), "b");
    auto historyFiles = [&] {
        QStringList found;
        QDirIterator it(data.path(), {QStringLiteral("history-*.json")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    };

    ToolRun applied =
        run({QStringLiteral("--prefix"), QStringLiteral("x-"), QStringLiteral("--apply"), dir.path()});
    ASSERT_EQ(applied.exitCode, 0) << applied.errors.toStdString();
    EXPECT_TRUE(applied.output.endsWith(
        QStringLiteral("Đã đổi tên 2 file. Chạy nomira-cli --undo nếu muốn hoàn tác.\n")))
        << applied.output.toStdString();
    EXPECT_EQ(entries(), strings({"x-a.txt", "x-b.txt"}));
    EXPECT_EQ(historyFiles().size(), 1);

    // An old name taken meanwhile: that file is left alone and named, the other comes
    // back, and the run says it was partial.
    makeFile(QStringLiteral("a.txt"), "new");
    ToolRun partial = run({QStringLiteral("--undo")});
    EXPECT_EQ(partial.exitCode, 6) << partial.output.toStdString();
    EXPECT_TRUE(partial.errors.contains(QStringLiteral("Đã trả lại tên cũ cho 1 file.")) &&
                partial.errors.contains(path(QStringLiteral("x-a.txt"))))
        << partial.errors.toStdString();
    EXPECT_EQ(entries(), strings({"a.txt", "b.txt", "x-a.txt"}));
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("a.txt"))), QByteArray("new"));

    // The file left alone stays in the entry: once its name is free it goes back.
    QFile::remove(path(QStringLiteral("a.txt")));
    ToolRun undone = run({QStringLiteral("--json"), QStringLiteral("--undo")});
    ASSERT_EQ(undone.exitCode, 0) << undone.errors.toStdString();
    ASSERT_EQ(undone.lines.size(), 1);
    EXPECT_EQ(undone.lines[0][QLatin1String("message")].toString(),
              QStringLiteral("Đã trả lại tên cũ cho 1 file."));
    EXPECT_EQ(entries(), strings({"a.txt", "b.txt"}));
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("a.txt"))), QByteArray("a"));

    ToolRun again = run({QStringLiteral("--undo")});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.output, QStringLiteral("Không có lần đổi tên nào để hoàn tác.\n"));
    EXPECT_EQ(entries(), strings({"a.txt", "b.txt"}));

    // A damaged log of an older version is refused, and nothing moves.
    TestSupport::writeFile(data.filePath(QStringLiteral("Nomira/Nomira/cli-undo.json")),
                           R"({"version": 1, "moves": [{"from": "/etc/passwd", "to": "/tmp/passwd"}]})");
    ToolRun damaged = run({QStringLiteral("--undo")});
    EXPECT_EQ(damaged.exitCode, 2);
    EXPECT_TRUE(QFile::exists(QStringLiteral("/etc/passwd")));
}

// The undo log of one run remembers which file each move moved: a later --undo never
// gives the old name to another file that has since taken the new one.
TEST_F(CliToolTest, UndoRefusesAFileThatReplacedTheRenamedOne)
{
    makeFile(QStringLiteral("m.txt"), "renamed");
    ToolRun applied = run({QStringLiteral("--find"), QStringLiteral("m"), QStringLiteral("--replace"),
                           QStringLiteral("n"), QStringLiteral("--apply"), dir.path()});
    ASSERT_EQ(applied.exitCode, 0) << applied.errors.toStdString();
    ASSERT_EQ(entries(), strings({"n.txt"}));

    // The renamed file is kept aside while another takes its name, so that the new
    // file cannot be given its inode number.
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("n.txt")), path(QStringLiteral("kept.txt"))));
    makeFile(QStringLiteral("n.txt"), "another");

    ToolRun undone = run({QStringLiteral("--undo")});
    EXPECT_EQ(undone.exitCode, 5) << undone.output.toStdString() << undone.errors.toStdString();
    EXPECT_TRUE(undone.errors.contains(QStringLiteral("Không hoàn tác được")) &&
                undone.errors.contains(path(QStringLiteral("n.txt"))) &&
                undone.errors.contains(QStringLiteral("một file khác đã thế chỗ")))
        << undone.errors.toStdString();
    EXPECT_EQ(entries(), strings({"kept.txt", "n.txt"}));
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("n.txt"))), QByteArray("another"));

    // The entry stays: with the renamed file back at its name, the undo goes through.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("n.txt"))));
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("kept.txt")), path(QStringLiteral("n.txt"))));
    ToolRun retried = run({QStringLiteral("--undo")});
    EXPECT_EQ(retried.exitCode, 0) << retried.errors.toStdString();
    EXPECT_EQ(entries(), strings({"m.txt"}));
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("m.txt"))), QByteArray("renamed"));
}

#ifndef Q_OS_WIN
// The undo log is obeyed only when nothing but this user's own run can have written
// it. Every refused log is reported, exits 2, stays where it was, and moves nothing.
TEST_F(CliToolTest, AnUndoLogThatCannotBeTrustedIsRefusedAndLeftAlone)
{
    makeFile(QStringLiteral("x-a.txt"), "a");
    const QString logPath = data.filePath(QStringLiteral("Nomira/Nomira/cli-undo.json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(logPath).path()));
    auto logOf = [](const QString& from, const QString& to) {
        return QByteArray(R"({"version": 1, "moves": [{"from": ")") + from.toUtf8() + R"(", "to": ")" +
               to.toUtf8() + R"("}]})";
    };
    const QByteArray valid = logOf(path(QStringLiteral("x-a.txt")), path(QStringLiteral("a.txt")));
    const QString elsewhere = scratch.filePath(QStringLiteral("log.json"));
    const QByteArray nativeLog = QFile::encodeName(logPath);

    struct Case {
        const char* name;
        std::function<void()> make;
        const char* said; // a part of the message
    };
    std::vector<Case> cases = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(nativeLog.constData(), 0600), 0); }, "FIFO"},
        {"a link to a log elsewhere",
         [&] {
             TestSupport::writeFile(elsewhere, valid);
             ::chmod(QFile::encodeName(elsewhere).constData(), 0600);
             ASSERT_TRUE(QFile::link(elsewhere, logPath));
         },
         "FIFO"},
        {"readable by others",
         [&] {
             TestSupport::writeFile(logPath, valid);
             ::chmod(nativeLog.constData(), 0644);
         },
         "0600"},
        {"another user's",
         [&] {
             TestSupport::writeFile(logPath, valid);
             ::chmod(nativeLog.constData(), 0600);
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(nativeLog.constData(), 65534, gid_t(-1)), 0);
             } else {
                 ::chmod(nativeLog.constData(), 0644); // cannot give it away: refused all the same
             }
         },
         ""},
        {"a path through \"..\"",
         [&] {
             TestSupport::writeFile(logPath,
                                    logOf(dir.path() + QStringLiteral("/../") +
                                              QFileInfo(dir.path()).fileName() + QStringLiteral("/x-a.txt"),
                                          path(QStringLiteral("a.txt"))));
             ::chmod(nativeLog.constData(), 0600);
         },
         ""},
    };
    // A file identity that is not "device:inode" in decimal, each fitting 64 bits.
    for (const char* file : {R"("12")", R"("1:x")", R"("-1:2")", R"("1:2:3")", R"(" 1:2")", R"("")",
                             R"("18446744073709551616:1")", "5", "null"}) {
        cases.push_back({file,
                         [&, file] {
                             QByteArray log = valid;
                             log.replace(R"("}]})", QByteArray(R"(", "file": )") + file + "}]}");
                             TestSupport::writeFile(logPath, log);
                             ::chmod(nativeLog.constData(), 0600);
                         },
                         "hỏng"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        QFileInfo before(logPath);
        ToolRun r = run({QStringLiteral("--undo")});
        EXPECT_EQ(r.exitCode, 2) << r.output.toStdString() << r.errors.toStdString();
        EXPECT_TRUE(r.errors.contains(QStringLiteral("cli-undo.json")) &&
                    r.errors.contains(QString::fromUtf8(c.said)))
            << r.errors.toStdString();
        EXPECT_EQ(entries(), strings({"x-a.txt"}));
        QFileInfo after(logPath);
        after.setCaching(false);
        EXPECT_TRUE(after.exists() || after.isSymLink()) << "the log stays for the user to look at";
        ASSERT_EQ(::unlink(nativeLog.constData()), 0);
    }

    // The same log, the user's own and private, is obeyed.
    TestSupport::writeFile(logPath, valid);
    ::chmod(nativeLog.constData(), 0600);
    ToolRun undone = run({QStringLiteral("--undo")});
    EXPECT_EQ(undone.exitCode, 0) << undone.errors.toStdString();
    EXPECT_EQ(entries(), strings({"a.txt"}));
}
#endif

// Files that cannot get their old names back: the batch fails at its last file, and the
// rollback finds the old name of its first file taken by then.
TEST_F(CliToolTest, StrandedFilesExitWithFour)
{
    constexpr int fileCount = 1000;
    const QString folder = dir.filePath(QStringLiteral("batch"));
    ASSERT_TRUE(QDir().mkpath(folder));
    auto name = [](int i) { return QStringLiteral("f%1.txt").arg(i, 4, 10, QLatin1Char('0')); };
    for (int i = 0; i < fileCount; ++i)
        TestSupport::writeFile(folder + QLatin1Char('/') + name(i), "x");

    QProcess child;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("NOMIRA_TEST_SLOW_MOVES_US"), QStringLiteral("1000"));
    child.setProcessEnvironment(env);
    child.start(program(), {QStringLiteral("--lang=vi"), QStringLiteral("--prefix=new-"),
                            QStringLiteral("--apply"), folder});
    ASSERT_TRUE(child.waitForStarted());
    bool blocked = false;
    while (!child.waitForFinished(2)) {
        if (!blocked && !QFile::exists(folder + QLatin1Char('/') + name(0))) {
            // The first file is on its hidden name, the last not moved yet (a second of
            // slow moves away).
            TestSupport::writeFile(folder + QStringLiteral("/new-") + name(fileCount - 1), "in the way");
            TestSupport::writeFile(folder + QLatin1Char('/') + name(0), "in the way too");
            blocked = true;
        }
    }
    ASSERT_TRUE(blocked);
    EXPECT_EQ(child.exitCode(), 4) << child.readAllStandardError().toStdString();
    const QString errors = QString::fromUtf8(child.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("Không đổi tên được"))) << errors.toStdString();
    // Nothing is lost: the stranded file keeps a name in its folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), fileCount + 2);
}

// A batch of a few thousand slow moves is killed at a chosen moment: at its first
// move, part way through the moves to temporary names, part way through the moves to
// final names, or not at all. The next start must put every file's bytes back under
// its original name (or leave the finished batch alone), lose nothing and leave no
// temporary name behind. Two batches: new names beside the old ones, and the shift in
// which every new name is the next file's old name.
TEST_F(CliToolTest, BatchKilledAtAnyMomentIsRecoveredAtTheNextStart)
{
    constexpr int fileCount = 2000;
    const QString folder = dir.filePath(QStringLiteral("batch"));
    ASSERT_TRUE(QDir().mkpath(folder));

    enum class Moment { phase1, phase2, finished };
    struct Kill {
        Moment moment;
        int afterMoves; // 0: a random number
    };
    struct Case {
        const char* name;
        QByteArray rules;
        std::function<QString(int)> original, renamed;
        std::vector<Kill> kills;
    };
    auto numbered = [](int n) { return QStringLiteral("f%1.txt").arg(n, 4, 10, QLatin1Char('0')); };
    const std::vector<Case> cases = {
        {"prefix",
         R"({"prefix": "new-"})",
         [&](int i) { return numbered(i); },
         [&](int i) { return QStringLiteral("new-") + numbered(i); },
         {{Moment::phase1, 1},
          {Moment::phase1, 0},
          {Moment::phase1, 0},
          {Moment::phase2, 0},
          {Moment::phase2, 0},
          {Moment::phase2, fileCount},
          {Moment::finished, 0}}},
        {"shift",
         R"({"numbering": true, "numberPosition": "Thay cả tên", "numberStart": 0, "numberDigits": 4,
             "prefix": "f"})",
         [&](int i) { return numbered(i + 1); },
         [&](int i) { return numbered(i); },
         {{Moment::phase1, 0}, {Moment::phase2, 0}, {Moment::phase2, 0}, {Moment::phase2, fileCount}}},
    };
    auto bytes = [](int i) { return QByteArray("file ") + QByteArray::number(i); };
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> part(1, fileCount - 1);

    for (const Case& c : cases) {
        const QString rules = rulesFile(c.rules);
        for (const Kill& kill : c.kills) {
            const Moment moment = kill.moment;
            const int threshold = kill.afterMoves ? kill.afterMoves : part(random);
            SCOPED_TRACE(testing::Message()
                         << c.name << ", moment " << int(moment) << ", after " << threshold << " moves");
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(folder + QLatin1Char('/') + name);
            for (int i = 0; i < fileCount; ++i)
                TestSupport::writeFile(folder + QLatin1Char('/') + c.original(i), bytes(i));

            QProcess child;
            QProcessEnvironment env = environment();
            env.insert(QStringLiteral("NOMIRA_TEST_SLOW_MOVES_US"), QStringLiteral("100"));
            child.setProcessEnvironment(env);
            child.setStandardOutputFile(QProcess::nullDevice());
            child.setStandardErrorFile(QProcess::nullDevice());
            child.start(program(), {QStringLiteral("--rules"), rules, QStringLiteral("--apply"), folder});
            ASSERT_TRUE(child.waitForStarted());

            // Watch the disk and kill the moment it shows the chosen state. The first
            // file's new name appears with the first move of phase 2.
            const QString firstNew = folder + QLatin1Char('/') + c.renamed(0);
            auto reached = [&] {
                int temps = 0;
                for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                    temps += name.startsWith(QLatin1String(".nomira-"));
                if (moment == Moment::phase1)
                    return temps >= threshold;
                return QFile::exists(firstNew) && fileCount - temps >= threshold;
            };
            bool killed = false;
            while (!child.waitForFinished(2)) {
                if (moment != Moment::finished && reached()) {
                    child.kill(); // SIGKILL: no handler, no clean-up
                    killed = true;
                    ASSERT_TRUE(child.waitForFinished(60000));
                    break;
                }
            }
            if (moment == Moment::phase1) {
                EXPECT_TRUE(killed) << "the batch ended before the kill";
            }

            // A preview of the folder: a start that renames nothing.
            ToolRun recovery = run({folder});
            EXPECT_EQ(recovery.exitCode, 0);

            const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            EXPECT_EQ(names.size(), fileCount);
            // After recovery every file is at its old name or every one at its new name:
            // the first new name tells which.
            const bool finished = QFile::exists(firstNew);
            // Once files have moved, the user must hear that a batch was rolled back.
            if (killed && !finished) {
                EXPECT_TRUE(recovery.errors.contains(QStringLiteral("Lần đổi tên trước bị gián đoạn")))
                    << recovery.errors.toStdString();
            }
            for (int i = 0; i < fileCount; ++i) {
                const QString name = finished ? c.renamed(i) : c.original(i);
                ASSERT_EQ(TestSupport::readFile(folder + QLatin1Char('/') + name), bytes(i))
                    << name.toStdString() << "\n"
                    << names.mid(0, 10).join(u' ').toStdString() << "\n"
                    << recovery.errors.toStdString();
            }
            if (moment == Moment::phase1) {
                EXPECT_FALSE(finished);
            }
            if (moment == Moment::finished) {
                EXPECT_TRUE(finished);
            }

            // Recovery ran once: a further start finds nothing to do.
            ToolRun again = run({folder});
            EXPECT_EQ(again.exitCode, 0);
            EXPECT_TRUE(again.errors.isEmpty()) << again.errors.toStdString();
        }
    }
}

// The same command run again after a kill names files of which one lies at its
// temporary name: the start brings the batch home before it looks for them, and the
// batch then runs whole.
TEST_F(CliToolTest, TheSameCommandRunAgainAfterAKillRecoversFirst)
{
    constexpr int fileCount = 40;
    QStringList args{QStringLiteral("--prefix=new-"), QStringLiteral("--apply")};
    for (int i = 0; i < fileCount; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        makeFile(name, name.toUtf8());
        args << path(name);
    }

    QProcess child;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("NOMIRA_TEST_SLOW_MOVES_US"), QStringLiteral("50000"));
    child.setProcessEnvironment(env);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(program(), args);
    ASSERT_TRUE(child.waitForStarted());
    auto staged = [&] {
        const QStringList names = entries();
        return std::any_of(names.begin(), names.end(),
                           [](const QString& n) { return n.startsWith(QLatin1String(".nomira-")); });
    };
    while (!staged())
        ASSERT_FALSE(child.waitForFinished(1)) << "the batch ended before the kill";
    child.kill();
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_FALSE(QFile::exists(path(QStringLiteral("f00.txt"))));

    ToolRun again = run(args);
    EXPECT_EQ(again.exitCode, 0) << again.errors.toStdString();
    EXPECT_TRUE(again.errors.contains(QStringLiteral("Lần đổi tên trước bị gián đoạn")))
        << again.errors.toStdString();
    const QStringList names = entries();
    ASSERT_EQ(names.size(), fileCount) << names.join(u' ').toStdString();
    for (const QString& name : names) {
        ASSERT_TRUE(name.startsWith(QLatin1String("new-"))) << name.toStdString();
        EXPECT_EQ(TestSupport::readFile(path(name)), name.mid(4).toUtf8());
    }
}

// A second run waits for the lock of a batch that is then killed: it takes the lock,
// and before its own first move brings the killed batch's files home and says so; the
// killed batch's record is never written over or lost.
TEST_F(CliToolTest, ABatchWaitingForAKilledOneRecoversItBeforeMovingAnything)
{
    constexpr int fileCount = 2000;
    const QString slow = dir.filePath(QStringLiteral("slow"));
    const QString other = dir.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(slow));
    ASSERT_TRUE(QDir().mkpath(other));
    for (int i = 0; i < fileCount; ++i)
        TestSupport::writeFile(slow + QStringLiteral("/f%1.txt").arg(i), QByteArray::number(i));
    TestSupport::writeFile(other + QStringLiteral("/o.txt"), "o");
    const QString rules = rulesFile(R"({"prefix": "new-"})");

    QProcess first;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("NOMIRA_TEST_SLOW_MOVES_US"), QStringLiteral("200"));
    first.setProcessEnvironment(env);
    first.setStandardOutputFile(QProcess::nullDevice());
    first.setStandardErrorFile(QProcess::nullDevice());
    first.start(program(), {QStringLiteral("--rules"), rules, QStringLiteral("--apply"), slow});
    ASSERT_TRUE(first.waitForStarted());
    auto temps = [&] {
        return QDir(slow).entryList({QStringLiteral(".nomira-*")}, QDir::Files | QDir::Hidden).size();
    };
    while (temps() < 10)
        ASSERT_FALSE(first.waitForFinished(2)) << "the first batch ended too soon";

    // The second run prints its plan just before it asks for the lock.
    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(program(), {QStringLiteral("--json"), QStringLiteral("--lang=vi"), QStringLiteral("--rules"),
                             rules, QStringLiteral("--apply"), other});
    QByteArray out;
    while (!out.contains("canApply")) {
        ASSERT_TRUE(second.waitForReadyRead(60000));
        out += second.readAllStandardOutput();
    }
    first.kill();
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(second.waitForFinished(60000));
    out += second.readAllStandardOutput();
    EXPECT_EQ(second.exitCode(), 3) << "its own batch did not run";

    EXPECT_TRUE(QString::fromUtf8(out).contains(QStringLiteral("Lần đổi tên trước bị gián đoạn")))
        << out.toStdString();
    const QStringList names = QDir(slow).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(names.size(), fileCount);
    for (int i = 0; i < fileCount; ++i)
        ASSERT_EQ(TestSupport::readFile(slow + QStringLiteral("/f%1.txt").arg(i)), QByteArray::number(i));
    EXPECT_EQ(TestSupport::readFile(other + QStringLiteral("/o.txt")), QByteArray("o"))
        << "the plan was out of date";

    ToolRun again = run({QStringLiteral("--rules"), rules, QStringLiteral("--apply"), other});
    EXPECT_TRUE(again.errors.isEmpty()) << again.errors.toStdString();
    EXPECT_EQ(TestSupport::readFile(other + QStringLiteral("/new-o.txt")), QByteArray("o"));
}

#ifndef Q_OS_WIN
// The driver started the way a shell starts it: arguments as raw bytes (QProcess
// would pass them through a lossy text encoding), and optionally in a working folder
// `depth` levels of long names below `base`, deeper than any absolute path may be.
ToolRun runRaw(const QString& program, const QProcessEnvironment& env, const std::vector<QByteArray>& args,
               const QString& outputs, const QByteArray& base = {}, int depth = 0)
{
    const QByteArray out = QFile::encodeName(outputs + QStringLiteral("/out"));
    const QByteArray err = QFile::encodeName(outputs + QStringLiteral("/err"));
    std::vector<QByteArray> envBytes;
    for (const QString& entry : env.toStringList())
        envBytes.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& entry : envBytes)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    QByteArray programBytes = QFile::encodeName(program);
    std::vector<QByteArray> argBytes{programBytes, "--json"};
    if (std::none_of(args.begin(), args.end(), [](const QByteArray& a) { return a.startsWith("--lang"); }))
        argBytes.push_back("--lang=vi");
    argBytes.insert(argBytes.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (QByteArray& arg : argBytes)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string part(200, 'd');

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0)
            ::_exit(120);
        if (!base.isEmpty() && ::chdir(base.constData()) != 0)
            ::_exit(121);
        for (int i = 0; i < depth; ++i) {
            ::mkdir(part.c_str(), 0755);
            if (::chdir(part.c_str()) != 0)
                ::_exit(122);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(123);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ToolRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.errors = QString::fromUtf8(TestSupport::readFile(outputs + QStringLiteral("/err")));
    for (const QByteArray& line : TestSupport::readFile(outputs + QStringLiteral("/out")).split('\n')) {
        if (!line.isEmpty())
            r.lines << QJsonDocument::fromJson(line).object();
    }
    return r;
}

// The names of a folder's entries, as bytes, sorted.
std::vector<QByteArray> rawEntries(const QByteArray& folder)
{
    std::vector<QByteArray> names;
    DIR* d = ::opendir(folder.constData());
    if (!d)
        return names;
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

void makeRaw(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ::close(fd);
}

TEST_F(CliToolTest, NamesThatAreNotUtf8AreRenamedAndUndoneByteForByte)
{
    const QByteArray root = QFile::encodeName(dir.path());
    const std::vector<QByteArray> names = {"caf\xe9.txt", "Vi\xea\xf2t.txt", "\xe1\xba\xa2nh.jpg",
                                           "a\xff.jpg", "a\xef\xbf\xbd.jpg"};
    for (const QByteArray& name : names)
        makeRaw(root + '/' + name);
    const QString rules =
        rulesFile(R"({"numbering": true, "numberPosition": "Thay cả tên", "prefix": "IMG_"})");

    ToolRun r = runRaw(program(), environment(),
                       {"--rules", QFile::encodeName(rules), "--apply", "--undo", root}, scratch.path());
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    ASSERT_EQ(r.lines.size(), qsizetype(names.size()) + 3) << "two names that decode alike are two rows";
    std::vector<QByteArray> listed;
    for (qsizetype i = 0; i < qsizetype(names.size()); ++i) {
        listed.push_back(NativePath::encode(r.lines[i][QLatin1String("current")].toString()));
        EXPECT_TRUE(r.lines[i][QLatin1String("problem")].isNull()) << i;
    }
    std::sort(listed.begin(), listed.end());
    std::vector<QByteArray> sortedNames = names;
    std::sort(sortedNames.begin(), sortedNames.end());
    EXPECT_EQ(listed, sortedNames);
    EXPECT_EQ(r.lines[qsizetype(names.size())][QLatin1String("canApply")].toBool(), true);
    EXPECT_EQ(r.lines.back()[QLatin1String("message")].toString(),
              QStringLiteral("Đã trả lại tên cũ cho 5 file."));
    EXPECT_EQ(rawEntries(root), sortedNames) << "undone byte for byte";

    ToolRun applied = runRaw(program(), environment(), {"--rules", QFile::encodeName(rules), "--apply", root},
                             scratch.path());
    ASSERT_EQ(applied.exitCode, 0) << applied.errors.toStdString();
    EXPECT_EQ(rawEntries(root), (std::vector<QByteArray>{"IMG_01.jpg", "IMG_02.jpg", "IMG_03.jpg",
                                                         "IMG_04.txt", "IMG_05.txt"}));
}

// A path or new name that is not UTF-8 carries its exact bytes beside the text, which
// JSON readers would turn into U+FFFD; a valid one has no such member.
TEST_F(CliToolTest, JsonCarriesTheBytesOfNamesThatAreNotUtf8)
{
    const QByteArray root = QFile::encodeName(dir.path());
    makeRaw(root + "/caf\xe9.txt");
    makeRaw(root + "/plain.txt");
    ToolRun r = runRaw(program(), environment(), {"--prefix=x-", root}, scratch.path());
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    ASSERT_EQ(r.lines.size(), 3);
    for (const QJsonObject& line : r.lines.mid(0, 2)) {
        const bool odd = line[QLatin1String("current")].toString() != QStringLiteral("plain.txt");
        SCOPED_TRACE(odd ? "not UTF-8" : "UTF-8");
        EXPECT_EQ(line.contains(QLatin1String("pathBytes")), odd);
        EXPECT_EQ(line.contains(QLatin1String("newBytes")), odd);
        if (!odd)
            continue;
        EXPECT_EQ(QByteArray::fromBase64(line[QLatin1String("pathBytes")].toString().toLatin1()),
                  root + "/caf\xe9.txt");
        EXPECT_EQ(QByteArray::fromBase64(line[QLatin1String("newBytes")].toString().toLatin1()),
                  QByteArray("x-caf\xe9.txt"));
    }
}

TEST_F(CliToolTest, AFolderNamedInBytesIsTheOneTouched)
{
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray odd = root + "/trip\xff";
    const QByteArray lookAlike = root + "/trip\xef\xbf\xbd";
    ASSERT_EQ(::mkdir(odd.constData(), 0755), 0);
    ASSERT_EQ(::mkdir(lookAlike.constData(), 0755), 0);
    makeRaw(odd + "/x.txt");
    makeRaw(lookAlike + "/y.txt");
    const QString rules = rulesFile(R"({"prefix": "new-"})");

    ToolRun r = runRaw(program(), environment(), {"--rules", QFile::encodeName(rules), "--apply", odd},
                       scratch.path());
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_EQ(rawEntries(odd), std::vector<QByteArray>{"new-x.txt"});
    EXPECT_EQ(rawEntries(lookAlike), std::vector<QByteArray>{"y.txt"});
}

TEST_F(CliToolTest, ARelativePathWithoutAKnownFolderIsAnErrorNotTheRoot)
{
    ToolRun r = runRaw(program(), environment(), {"--lang=en", "."}, scratch.path(),
                       QFile::encodeName(dir.path()), 25);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.lines.isEmpty()) << "nothing listed, above all not the root folder";
    EXPECT_TRUE(r.errors.contains(QStringLiteral("current folder"))) << r.errors.toStdString();
}
#endif

} // namespace

void setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Names by date that collide: the readable preview names the option that numbers
// them and the option that keeps a Live Photo's pair together; with both, every file
// is renamed and the JSON says where each date came from.
TEST_F(CliToolTest, DuplicatesAndCompanionsByDate)
{
    for (const char* name : {"IMG_1.HEIC", "IMG_1.MOV", "IMG_2.JPG", "IMG_3.JPG"})
        makeFile(QString::fromLatin1(name), name);
    // One second between the photo and its video, as a phone writes them.
    const QDateTime base(QDate(2024, 5, 1), QTime(10, 0));
    for (const char* name : {"IMG_1.HEIC", "IMG_2.JPG", "IMG_3.JPG"})
        setModified(path(QString::fromLatin1(name)), base);
    setModified(path(QStringLiteral("IMG_1.MOV")), base.addSecs(1));

    ToolRun plain = run({QStringLiteral("--date"), dir.path()});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_TRUE(plain.output.contains(
        QStringLiteral("2 tên trùng sẽ được đánh số -2, -3… nếu thêm --fix-duplicates")))
        << plain.output.toStdString();
    EXPECT_TRUE(plain.output.contains(QStringLiteral("--companions"))) << plain.output.toStdString();

    ToolRun both = run({QStringLiteral("--json"), QStringLiteral("--date=yyyyMMdd_HHmmss"),
                        QStringLiteral("--fix-duplicates"), QStringLiteral("--companions"), dir.path()});
    ASSERT_EQ(both.exitCode, 0) << both.errors.toStdString();
    ASSERT_EQ(both.lines.size(), 5);
    QStringList names;
    for (int i = 0; i < 4; ++i) {
        names << both.lines[i][QLatin1String("new")].toString();
        EXPECT_EQ(both.lines[i][QLatin1String("dateSource")].toString(), QStringLiteral("file"));
    }
    EXPECT_EQ(names,
              QStringList({QStringLiteral("20240501_100000.HEIC"), QStringLiteral("20240501_100000.MOV"),
                           QStringLiteral("20240501_100000.JPG"), QStringLiteral("20240501_100000-2.JPG")}));

    ToolRun undated = run({QStringLiteral("--json"), QStringLiteral("--prefix=x"), dir.path()});
    EXPECT_TRUE(undated.lines[0][QLatin1String("dateSource")].isNull());
}

// The history outlives each run: a later run lists every batch, undoes independent ones
// in any order, and refuses to undo a batch before a later one that renamed its files
// again, naming that later batch.
TEST_F(CliToolTest, HistoryUndoesAcrossRunsInAnyOrderButNotUnderALaterBatch)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("one")) &&
                QDir(dir.path()).mkpath(QStringLiteral("two")));
    makeFile(QStringLiteral("one/a.txt"), "a");
    makeFile(QStringLiteral("two/b.txt"), "b");
    const QString one = path(QStringLiteral("one")), two = path(QStringLiteral("two"));
    auto names = [](const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); };
    for (const QStringList& args :
         {QStringList{QStringLiteral("--prefix=x-"), one}, QStringList{QStringLiteral("--prefix=y-"), two},
          QStringList{QStringLiteral("--suffix=-z"), one}}) {
        ToolRun applied = run(QStringList{QStringLiteral("--apply")} + args);
        ASSERT_EQ(applied.exitCode, 0) << applied.errors.toStdString();
    }
    ASSERT_EQ(names(one), strings({"x-a-z.txt"}));

    ToolRun listed = run({QStringLiteral("--history"), QStringLiteral("--json")});
    ASSERT_EQ(listed.exitCode, 0) << listed.errors.toStdString();
    ASSERT_EQ(listed.lines.size(), 3);
    QStringList ids;
    for (const QJsonObject& line : listed.lines) {
        ids << line[QLatin1String("id")].toString();
        EXPECT_EQ(line[QLatin1String("count")].toInt(), 1);
        EXPECT_FALSE(line[QLatin1String("undone")].toBool());
        EXPECT_TRUE(
            QDateTime::fromString(line[QLatin1String("time")].toString(), Qt::ISODateWithMs).isValid());
    }
    // Newest first: the second renaming of "one", then "two", then the first.
    EXPECT_EQ(listed.lines[0][QLatin1String("folders")].toArray().first().toString(), one);
    EXPECT_EQ(listed.lines[1][QLatin1String("folders")].toArray().first().toString(), two);
    const QString laterOne = ids[0], inTwo = ids[1], firstOne = ids[2];

    ToolRun chained = run({QStringLiteral("--undo"), firstOne});
    EXPECT_EQ(chained.exitCode, 5);
    EXPECT_TRUE(chained.errors.contains(laterOne)) << chained.errors.toStdString();
    EXPECT_EQ(names(one), strings({"x-a-z.txt"}));

    // The batch in "two" is older than the last one and independent of it.
    ToolRun middle = run({QStringLiteral("--undo=") + inTwo});
    EXPECT_EQ(middle.exitCode, 0) << middle.errors.toStdString();
    EXPECT_EQ(names(two), strings({"b.txt"}));
    ToolRun twice = run({QStringLiteral("--undo"), inTwo});
    EXPECT_EQ(twice.exitCode, 5);

    // Without an id: the newest batch not undone, then the one it was chained to.
    for (const char* expected : {"x-a.txt", "a.txt"}) {
        ToolRun undone = run({QStringLiteral("--undo")});
        EXPECT_EQ(undone.exitCode, 0) << undone.errors.toStdString();
        EXPECT_EQ(names(one), strings({expected}));
    }
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("one/a.txt"))), QByteArray("a"));
    ToolRun readable = run({QStringLiteral("--history")});
    EXPECT_EQ(readable.output.count(QStringLiteral("[đã hoàn tác]")), 3) << readable.output.toStdString();
    EXPECT_EQ(run({QStringLiteral("--undo"), QStringLiteral("../../etc/passwd")}).exitCode, 2);
}

// A run killed in the middle of an undo from the history: the next run brings the
// undo's files back to where the batch had left them, and the entry can still be undone.
TEST_F(CliToolTest, AnUndoFromTheHistoryKilledHalfWayIsRecoveredAtTheNextStart)
{
    constexpr int fileCount = 40;
    for (int i = 0; i < fileCount; ++i)
        makeFile(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')), QByteArray::number(i));
    ASSERT_EQ(run({QStringLiteral("--prefix=new-"), QStringLiteral("--apply"), dir.path()}).exitCode, 0);
    const QStringList renamed = entries();

    QProcess child;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("NOMIRA_TEST_SLOW_MOVES_US"), QStringLiteral("50000"));
    child.setProcessEnvironment(env);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(program(), {QStringLiteral("--undo")});
    ASSERT_TRUE(child.waitForStarted());
    auto staged = [&] {
        const QStringList names = entries();
        return std::any_of(names.begin(), names.end(),
                           [](const QString& n) { return n.startsWith(QLatin1String(".nomira-")); });
    };
    while (!staged())
        ASSERT_FALSE(child.waitForFinished(1)) << "the undo ended before the kill";
    child.kill();
    ASSERT_TRUE(child.waitForFinished(60000));

    ToolRun listed = run({QStringLiteral("--history"), QStringLiteral("--json")});
    EXPECT_TRUE(listed.errors.contains(QStringLiteral("Lần đổi tên trước bị gián đoạn")))
        << listed.errors.toStdString();
    EXPECT_EQ(entries(), renamed);
    ASSERT_EQ(listed.lines.size(), 1);
    EXPECT_FALSE(listed.lines[0][QLatin1String("undone")].toBool());

    ToolRun undone = run({QStringLiteral("--undo")});
    EXPECT_EQ(undone.exitCode, 0) << undone.errors.toStdString();
    const QStringList names = entries();
    ASSERT_EQ(names.size(), fileCount);
    for (int i = 0; i < fileCount; ++i)
        EXPECT_EQ(TestSupport::readFile(path(names[i])), QByteArray::number(i)) << names[i].toStdString();
    EXPECT_TRUE(names.first() == QStringLiteral("f00.txt")) << names.join(u' ').toStdString();
}

#ifndef Q_OS_WIN
// A history file that cannot be trusted is named and left exactly as it was; --undo
// without an id will not guess past it, and nothing moves.
TEST_F(CliToolTest, HistoryFilesThatCannotBeTrustedAreReportedAndLeftAlone)
{
    makeFile(QStringLiteral("a.txt"), "a");
    ASSERT_EQ(run({QStringLiteral("--prefix=x-"), QStringLiteral("--apply"), dir.path()}).exitCode, 0);
    const QString folder = data.filePath(QStringLiteral("Nomira/Nomira"));
    const QStringList stored = QDir(folder).entryList({QStringLiteral("history-*.json")});
    ASSERT_EQ(stored.size(), 1);
    const QByteArray valid = TestSupport::readFile(folder + u'/' + stored.first());
    const QString bad = folder + QStringLiteral("/history-29991231-235959-999.json");
    const QByteArray nativeBad = QFile::encodeName(bad);
    QByteArray sameIdValid = valid;
    sameIdValid.replace(stored.first().mid(8, 19).toUtf8(), "29991231-235959-999");

    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"readable by others",
         [&] {
             TestSupport::writeFile(bad, sameIdValid);
             ::chmod(nativeBad.constData(), 0644);
         }},
        {"another user's",
         [&] {
             TestSupport::writeFile(bad, sameIdValid);
             ::chmod(nativeBad.constData(), ::geteuid() == 0 ? 0600 : 0644);
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(nativeBad.constData(), 65534, gid_t(-1)), 0);
             }
         }},
        {"a link",
         [&] {
             const QString elsewhere = scratch.filePath(QStringLiteral("entry.json"));
             TestSupport::writeFile(elsewhere, sameIdValid);
             ::chmod(QFile::encodeName(elsewhere).constData(), 0600);
             ASSERT_TRUE(QFile::link(elsewhere, bad));
         }},
        {"from a newer version",
         [&] {
             QByteArray newer = sameIdValid;
             newer.replace("{\"version\":1,", "{\"version\":7,");
             TestSupport::writeFile(bad, newer);
             ::chmod(nativeBad.constData(), 0600);
         }},
        {"damaged",
         [&] {
             TestSupport::writeFile(bad, sameIdValid.left(sameIdValid.size() / 2));
             ::chmod(nativeBad.constData(), 0600);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const QByteArray before = QFileInfo(bad).isSymLink() ? QByteArray() : TestSupport::readFile(bad);
        ToolRun listed = run({QStringLiteral("--history")});
        EXPECT_EQ(listed.exitCode, 0);
        EXPECT_TRUE(listed.errors.contains(bad)) << listed.errors.toStdString();
        EXPECT_TRUE(listed.output.contains(stored.first().mid(8, 19))) << "the good entry is still listed";
        for (const QStringList& args :
             {QStringList{QStringLiteral("--undo")},
              QStringList{QStringLiteral("--undo"), QStringLiteral("29991231-235959-999")}}) {
            ToolRun undone = run(args);
            EXPECT_EQ(undone.exitCode, 2) << undone.errors.toStdString();
            EXPECT_TRUE(undone.errors.contains(bad)) << undone.errors.toStdString();
        }
        EXPECT_EQ(entries(), strings({"x-a.txt"}));
        QFileInfo after(bad);
        EXPECT_TRUE(after.exists() || after.isSymLink()) << "the file stays for the user to look at";
        if (!after.isSymLink()) {
            EXPECT_EQ(TestSupport::readFile(bad), before);
        }
        ASSERT_EQ(::unlink(nativeBad.constData()), 0);
    }
    ToolRun undone = run({QStringLiteral("--undo")});
    EXPECT_EQ(undone.exitCode, 0) << undone.errors.toStdString();
    EXPECT_EQ(entries(), strings({"a.txt"}));
}
#endif
namespace
{

class CliPresetTest : public CliToolTest
{
protected:
    void SetUp() override
    {
        CliToolTest::SetUp();
        // Where the child looks for presets under its XDG_DATA_HOME.
        RenameEngine::BatchJournal::setDirectory(data.path() + QStringLiteral("/Nomira/Nomira"));
    }
    void TearDown() override { RenameEngine::BatchJournal::setDirectory({}); }
};

TEST_F(CliPresetTest, APresetRunsAsItsRulesFileAndOptionsGoOverIt)
{
    makeFile(QStringLiteral("Ảnh b.JPG"), "1");
    makeFile(QStringLiteral("a.txt"), "2");
    const QByteArray json = R"({"prefix": "x-", "caseStyle": "upper", "numbering": true, "order": "name"})";
    RulesFile settings = std::get<RulesFile>(RulesJson::parse(json));
    ASSERT_EQ(Presets::save(QStringLiteral("Tuần này"), settings), std::nullopt);

    const ToolRun byPreset =
        run({QStringLiteral("--json"), QStringLiteral("--preset"), QStringLiteral("TUẦN NÀY"), dir.path()});
    const ToolRun byFile =
        run({QStringLiteral("--json"), QStringLiteral("--rules"), rulesFile(json), dir.path()});
    EXPECT_EQ(byPreset.exitCode, 0) << byPreset.errors.toStdString();
    EXPECT_EQ(byPreset.output, byFile.output);
    EXPECT_TRUE(byPreset.output.contains(QStringLiteral("X-A 01.txt"))) << byPreset.output.toStdString();

    const ToolRun over = run({QStringLiteral("--json"), QStringLiteral("--prefix=y-"),
                              QStringLiteral("--preset=Tuần này"), QStringLiteral("--apply"), dir.path()});
    EXPECT_EQ(over.exitCode, 0) << over.errors.toStdString();
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("Y-A 01.txt"), QStringLiteral("Y-ẢNH B 02.JPG")}));
    // Using a preset leaves it as it was.
    EXPECT_TRUE(
        identical(std::get<RulesFile>(Presets::load(QStringLiteral("tuần này"))).rules, settings.rules));
}

TEST_F(CliPresetTest, AMissingOrUntrustedPresetIsAnErrorWithExitCodeTwo)
{
    makeFile(QStringLiteral("a.txt"), "a");
    ASSERT_EQ(Presets::save(QStringLiteral("open"), {}), std::nullopt);
    const QString open = Presets::folder() + u'/' + Presets::fileName(QStringLiteral("open"));
    QFile::setPermissions(open, QFile::permissions(open) | QFileDevice::ReadOther);
    const QByteArray bytes = TestSupport::readFile(open);
    ASSERT_EQ(Presets::save(QStringLiteral("fine"), {}), std::nullopt);
    struct Case {
        const char* name;
        QStringList args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"unknown", {QStringLiteral("--preset"), QStringLiteral("nothing")}, "nothing"},
        {"readable by others", {QStringLiteral("--preset"), QStringLiteral("open")}, "open"},
        {"with a rules file",
         {QStringLiteral("--preset=fine"), QStringLiteral("--rules"), rulesFile("{}")},
         "--rules"},
        {"twice", {QStringLiteral("--preset=fine"), QStringLiteral("--preset=fine")}, "--preset"},
        {"empty name", {QStringLiteral("--preset=")}, "\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run(c.args + QStringList{QStringLiteral("--apply"), path(QStringLiteral("a.txt"))});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.errors.contains(QString::fromUtf8(c.says))) << r.errors.toStdString();
        EXPECT_EQ(entries(), QStringList{QStringLiteral("a.txt")});
    }
    EXPECT_EQ(TestSupport::readFile(open), bytes);
    EXPECT_TRUE(QFile::permissions(open) & QFileDevice::ReadOther);
}

} // namespace
