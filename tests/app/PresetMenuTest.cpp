// SPDX-License-Identifier: GPL-3.0-or-later
// The rules panel's preset menu in the real window: saved rules come back through the
// model, and nomira-cli uses what the window saved (and the window what it runs on).
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include "app/Mnemonics.h"
#include "app/PresetMenu.h"
#include "files/BatchJournal.h"
#include "files/Presets.h"
#include "language/Lang.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>

namespace
{

// Drives the preset menu by the text of its items, with canned replies in place of the dialogs,
// and checks the outcome in the model, in the preset files and in the output of nomira-cli. The
// fixture keeps preset data in a temporary folder that the window and the command line share, so
// what one saves the other can read. A test sets the reply members first and then triggers an
// item, because the prompts read them when they are called.
class PresetMenuTest : public WindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        // Where nomira-cli looks under XDG_DATA_HOME=data.
        RenameEngine::BatchJournal::setDirectory(data.path() + QStringLiteral("/Nomira/Nomira"));
        // In order, these stand for asking for a text, asking yes or no, and picking a file. The
        // first two also log what they were asked in `asked`. They capture the fixture, so they
        // must not outlive it.
        PresetMenu::setPromptsForTesting({
            [this](QWidget*, const QString&, const QString& text) {
                asked << text;
                return answer;
            },
            [this](QWidget*, const QString& question) {
                asked << question;
                return yes;
            },
            [this](QWidget*, bool, const QString&) { return file; },
        });
        // The base set-up runs last, so whatever it creates already meets the test's folder and
        // prompts.
        WindowTest::SetUp();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the window's part ends first, then the prompts and the folder,
        // both of which are process-wide and would reach into the next test.
        WindowTest::TearDown();
        PresetMenu::setPromptsForTesting({});
        RenameEngine::BatchJournal::setDirectory({});
    }

    QMenu* menu()
    {
        auto* m = find<QMenu>("presetsMenu");
        emit m->aboutToShow(); // what opening it does
        return m;
    }
    // The item of the menu (or of its submenu `sub`) that reads `text`.
    QAction* item(const QString& text, const char* sub = nullptr)
    {
        QMenu* in = menu();
        if (sub)
            in = in->findChild<QMenu*>(QString::fromLatin1(sub));
        // Texts are compared without their mnemonic marks, yet an ampersand that belongs to a
        // preset's name has to survive, as in "Tuần & tháng".
        for (QAction* a : in->actions())
            if (Mnemonics::plain(a->text()) == text)
                return a;
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    }
    QStringList presetItems()
    {
        // Only presets carry data; the menu's other entries, such as the one that saves, have none
        // and are passed over.
        QStringList out;
        for (QAction* a : menu()->actions())
            if (a->data().isValid())
                out << Mnemonics::plain(a->text());
        return out;
    }
    void trigger(const QString& text, const char* sub = nullptr)
    {
        // A missing item has already been recorded as a failure by item(), so the test goes on
        // without a null call.
        if (QAction* a = item(text, sub))
            a->trigger();
    }

    // nomira-cli's new names of the files in `folder`, by --json.
    QStringList cliNames(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set for the child process only. Together with the folder given to BatchJournal in SetUp,
        // it makes both programs look in the same place.
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        p.setProcessEnvironment(env);
        p.start(TestSupport::binDir() + QStringLiteral("/nomira-cli"),
                QStringList{QStringLiteral("--json")} + args + QStringList{dir.path()});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QStringList out;
        // The output is one JSON object per line. The empty piece after the last newline parses to
        // an empty object and drops out, as do lines without "new".
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.contains(QLatin1String("new")))
                out << o.value(QLatin1String("new")).toString();
        }
        return out;
    }
    QStringList windowNames()
    {
        QStringList out;
        for (const auto& item : model->plan().items)
            out << item.newName;
        return out;
    }

    QTemporaryDir data;
    // Holds no value until a test sets one, which the text prompt passes on as no answer.
    std::optional<QString> answer;
    bool yes = true;
    QString file;
    QStringList asked;
};

TEST_F(PresetMenuTest, SavedRulesComeBackOnlyWhenPickedAndCanBeRenamedAndDeleted)
{
    EXPECT_EQ(presetItems(), QStringList());
    find<QLineEdit>("prefixField")->setText(QStringLiteral("x-"));
    find<QCheckBox>("numberingToggle")->click();
    model->setOrder(SortOrder::name);
    const RenameRules saved = model->rules();

    answer = QStringLiteral("Tuần & tháng");
    trigger(L(QStringLiteral("Lưu quy tắc hiện tại…")));
    EXPECT_EQ(presetItems(), QStringList{QStringLiteral("Tuần & tháng")});

    find<QPushButton>("resetButton")->click();
    // The order is put back by hand, so that finding it at "name" after the pick shows that the
    // preset stores the order along with the rules.
    model->setOrder(SortOrder::added);
    EXPECT_EQ(model->rules(), RenameRules());
    trigger(QStringLiteral("Tuần & tháng"));
    EXPECT_TRUE(identical(model->rules(), saved));
    EXPECT_EQ(model->order(), SortOrder::name);
    EXPECT_EQ(find<QLineEdit>("prefixField")->text(), QStringLiteral("x-"));

    // Saving under a taken name asks first; "no" keeps the old rules.
    find<QLineEdit>("prefixField")->setText(QStringLiteral("y-"));
    yes = false;
    // The same name in capitals counts as taken. The field now holds "y-", but after the "no" the
    // file must still hold "x-".
    answer = QStringLiteral("TUẦN & THÁNG");
    trigger(L(QStringLiteral("Lưu quy tắc hiện tại…")));
    EXPECT_EQ(std::get<RulesFile>(Presets::load(QStringLiteral("Tuần & tháng"))).rules.prefix,
              QStringLiteral("x-"));
    yes = true;

    answer = QStringLiteral("Tháng");
    // The item picked in the submenu says which preset to rename; the new name comes from the
    // prompt.
    trigger(QStringLiteral("Tuần & tháng"), "renamePresetMenu");
    EXPECT_EQ(presetItems(), QStringList{QStringLiteral("Tháng")});
    trigger(QStringLiteral("Tháng"), "deletePresetMenu");
    EXPECT_EQ(presetItems(), QStringList());
    EXPECT_FALSE(model->message()) << model->message()->toStdString();
}

TEST_F(PresetMenuTest, TheWindowAndTheCommandLineUseEachOthersRules)
{
    addFiles({QStringLiteral("b.txt"), QStringLiteral("Ảnh a.JPG")});
    // Saved in the window, used by nomira-cli.
    find<QLineEdit>("suffixField")->setText(QStringLiteral(" đã sửa"));
    find<QCheckBox>("numberingToggle")->click();
    // Numbers depend on the order of the files, so the names can only agree if the preset carries
    // the order too.
    model->setOrder(SortOrder::name);
    answer = QStringLiteral("Cả hai");
    trigger(L(QStringLiteral("Lưu quy tắc hiện tại…")));
    // Kept for the end of the test as well, where the exported file must give these same names
    // after the window has moved on to other rules.
    const QStringList inWindow = windowNames();
    // Asked for in lower case although saved as "Cả hai": the command line finds a preset whatever
    // its case.
    EXPECT_EQ(cliNames({QStringLiteral("--preset"), QStringLiteral("cả hai")}), inWindow);

    // A rules file of nomira-cli, imported and applied in a fresh window.
    file = data.path() + QStringLiteral("/cli.json");
    TestSupport::writeFile(file, R"({"caseStyle": "upper", "spaces": "dash", "order": "name"})");
    const QStringList byCli = cliNames({QStringLiteral("--rules"), file});
    // Clears the window's rules, so that its names can match those of the command line only
    // through the imported preset.
    model->resetRules();
    answer = QStringLiteral("Từ dòng lệnh");
    trigger(L(QStringLiteral("Nhập từ file…")));
    EXPECT_TRUE(asked.contains(QStringLiteral("cli"))) << "the file's name is offered";
    trigger(QStringLiteral("Từ dòng lệnh"));
    EXPECT_EQ(windowNames(), byCli);

    // Exported, the preset is a rules file that nomira-cli reads as it is.
    file = data.path() + QStringLiteral("/out.json");
    trigger(QStringLiteral("Cả hai"), "exportPresetMenu");
    EXPECT_EQ(cliNames({QStringLiteral("--rules"), file}), inWindow);
}

TEST_F(PresetMenuTest, AFileThatCannotBeTrustedIsToldAndLeftAlone)
{
    ASSERT_EQ(Presets::save(QStringLiteral("good"), {}), std::nullopt);
    ASSERT_EQ(Presets::save(QStringLiteral("open"), {}), std::nullopt);
    const QString open = Presets::folder() + u'/' + Presets::fileName(QStringLiteral("open"));
    // The content stays valid; read permission for others is the only thing that sets this preset
    // apart from "good", and it is enough to keep it out of the menu.
    ASSERT_TRUE(QFile::setPermissions(open, QFile::permissions(open) | QFileDevice::ReadOther));
    const QByteArray bytes = TestSupport::readFile(open);

    EXPECT_EQ(presetItems(), QStringList{QStringLiteral("good")});
    trigger(LN(QStringLiteral("%d mẫu không dùng được…"), 1));
    ASSERT_TRUE(model->message());
    EXPECT_TRUE(model->message()->contains(open)) << model->message()->toStdString();
    // Neither the bytes nor the permissions may change: the window reports the file and does not
    // mend or rewrite it.
    EXPECT_EQ(TestSupport::readFile(open), bytes);
    EXPECT_TRUE(QFile::permissions(open) & QFileDevice::ReadOther);
}

TEST_F(PresetMenuTest, AFreshWindowStartsWithTheDefaultRules)
{
    answer = QStringLiteral("Tuần");
    find<QLineEdit>("prefixField")->setText(QStringLiteral("x-"));
    trigger(L(QStringLiteral("Lưu quy tắc hiện tại…")));
    RenameModel fresh;
    // Uses the same data folder, where a preset with the prefix "x-" now lies, yet nothing of it
    // may load unasked. The model is declared first, so it outlives the window that refers to it.
    MainWindow second(fresh);
    EXPECT_EQ(fresh.rules(), RenameRules());
    EXPECT_EQ(fresh.order(), SortOrder::added);
}

} // namespace
