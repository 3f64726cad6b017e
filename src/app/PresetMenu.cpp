// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PresetMenu.h"

#include "app/Mnemonics.h"
#include "files/Presets.h"
#include "language/Lang.h"
#include "model/RenameModel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace
{

// One function-local instance is shared by every menu in the process. An empty member means the
// real dialog is shown, so each asking function below tests its own member before opening
// anything.
PresetMenu::Prompts& prompts()
{
    static PresetMenu::Prompts p;
    return p;
}

// Cancelling gives nullopt, while accepting an empty field gives an empty string. The two stay
// apart so that callers can stop silently on the first and let the name check answer the second.
std::optional<QString> askName(QWidget* parent, const QString& title, const QString& text)
{
    if (prompts().name)
        return prompts().name(parent, title, text);
    bool ok = false;
    const QString name =
        QInputDialog::getText(parent, title, L(QStringLiteral("Tên mẫu:")), QLineEdit::Normal, text, &ok);
    return ok ? std::optional(name) : std::nullopt;
}

// The buttons are added by hand so that their texts follow the interface language. The result
// compares the clicked button with the accepting one, so closing the box in another way counts as
// no.
bool confirm(QWidget* parent, const QString& question)
{
    if (prompts().confirm)
        return prompts().confirm(parent, question);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Nomira"), question, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(L(QStringLiteral("Đồng ý")), QMessageBox::AcceptRole);
    box.addButton(L(QStringLiteral("Huỷ")), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == yes;
}

// An empty result means cancelled, and callers return on it without a message. The suggested name
// is used by the built-in dialog only when saving; opening starts in the home folder.
QString chooseFile(QWidget* parent, bool save, const QString& suggested)
{
    if (prompts().file)
        return prompts().file(parent, save, suggested);
    const QString filter = L(QStringLiteral("Mẫu quy tắc (*.json)"));
    if (save)
        return QFileDialog::getSaveFileName(parent, L(QStringLiteral("Xuất mẫu quy tắc")),
                                            QDir::home().filePath(suggested), filter);
    return QFileDialog::getOpenFileName(parent, L(QStringLiteral("Nhập mẫu quy tắc")), QDir::homePath(),
                                        filter);
}

// A file name for an exported preset: the name without what a file name cannot hold.
QString suggestedFile(const QString& name)
{
    // Separators, colons and control characters each become one "-": "a/b:c" gives "a-b-c.json".
    QString out;
    for (QChar c : name)
        out += (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 32) ? QChar(u'-') : c;
    // The cut comes before the extension is added, so a long name still ends in ".json" and the
    // result has at most 105 UTF-16 units.
    return out.left(100) + QStringLiteral(".json");
}

} // namespace

// Replaces all three prompts together, for every menu. Passing a default-constructed value brings
// the real dialogs back.
void PresetMenu::setPromptsForTesting(Prompts p)
{
    prompts() = std::move(p);
}

PresetMenu::PresetMenu(RenameModel& model, QWidget* parent) : QToolButton(parent), m_model(model)
{
    setObjectName(QStringLiteral("presetsButton"));
    setText(L(QStringLiteral("Mẫu quy tắc")));
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("presetsMenu"));
    setMenu(m_menu);
    // Read when opened, never as the window opens: a fresh window touches no preset.
    connect(m_menu, &QMenu::aboutToShow, this, &PresetMenu::refill);
}

// Everything in the menu is thrown away and built again from one fresh listing, so the plain
// entries and the three submenus agree on which presets exist. Submenus are children of the menu
// and would pile up with each opening if they were not deleted here.
void PresetMenu::refill()
{
    m_menu->clear();
    // clear() leaves the submenus themselves behind.
    qDeleteAll(m_menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    const Presets::Listing listing = Presets::list();
    // The label and the name part ways here: "R&D" is shown through the label "R&&D", but the slot
    // receives the captured "R&D". Reading the name back from the action's text would look up the
    // wrong preset.
    auto addNamed = [](QMenu* menu, const QString& name, auto slot) {
        // A name's own "&" is a character, not a key.
        QAction* action = menu->addAction(QString(name).replace(u'&', QStringLiteral("&&")));
        action->setData(name);
        connect(action, &QAction::triggered, menu, [slot, name] { slot(name); });
    };
    if (listing.names.isEmpty()) {
        m_menu->addAction(L(QStringLiteral("Chưa có mẫu nào")))->setEnabled(false);
    }
    for (const QString& name : listing.names)
        addNamed(m_menu, name, [this](const QString& n) { apply(n); });
    // Unusable presets are counted in one entry, and choosing it tells all their problems, one per
    // line. The list is captured by value because the listing is gone by the time the entry is
    // triggered.
    if (!listing.problems.isEmpty()) {
        QAction* bad =
            m_menu->addAction(LN(QStringLiteral("%d mẫu không dùng được…"), listing.problems.size()));
        bad->setObjectName(QStringLiteral("presetProblemsAction"));
        connect(bad, &QAction::triggered, this,
                [this, problems = listing.problems] { tell(problems.join(u'\n')); });
    }
    m_menu->addSeparator();
    QAction* save = m_menu->addAction(L(QStringLiteral("Lưu quy tắc hiện tại…")));
    save->setObjectName(QStringLiteral("savePresetAction"));
    connect(save, &QAction::triggered, this, &PresetMenu::saveCurrent);
    // Rename, delete and export differ only in title, object name and the method called, so one
    // loop builds all three submenus.
    struct Sub {
        const char* objectName;
        QString title;
        void (PresetMenu::*slot)(const QString&);
    };
    for (const Sub& sub :
         {Sub{"renamePresetMenu", L(QStringLiteral("Đổi tên mẫu")), &PresetMenu::renamePreset},
          Sub{"deletePresetMenu", L(QStringLiteral("Xoá mẫu")), &PresetMenu::deletePreset},
          Sub{"exportPresetMenu", L(QStringLiteral("Xuất ra file")), &PresetMenu::exportPreset}}) {
        QMenu* menu = m_menu->addMenu(sub.title);
        menu->setObjectName(QLatin1String(sub.objectName));
        menu->setEnabled(!listing.names.isEmpty());
        // The member pointer is copied into the lambda, since the entry it comes from lives only
        // as long as the loop.
        for (const QString& name : listing.names)
            addNamed(menu, name, [this, slot = sub.slot](const QString& n) { (this->*slot)(n); });
    }
    QAction* import = m_menu->addAction(L(QStringLiteral("Nhập từ file…")));
    import->setObjectName(QStringLiteral("importPresetAction"));
    connect(import, &QAction::triggered, this, &PresetMenu::importPreset);
    // Comes last, once every item has been added.
    Mnemonics::markItems(m_menu);
}

void PresetMenu::tell(const QString& problem)
{
    m_model.setMessage(problem);
}

// The preset is read completely before the model is touched, so a failed load leaves the current
// rules and order as they were. A preset without an order changes the rules alone.
void PresetMenu::apply(const QString& name)
{
    std::variant<RulesFile, QString> read = Presets::load(name);
    if (auto* problem = std::get_if<QString>(&read))
        return tell(*problem);
    const RulesFile& settings = std::get<RulesFile>(read);
    m_model.setRules(settings.rules);
    if (settings.order)
        m_model.setOrder(*settings.order);
}

// The question is asked only when the name is taken, and it shows the cleaned form of the name.
// Refusing returns false without a message, because the user already knows.
bool PresetMenu::saveAs(const QString& name, const RulesFile& settings)
{
    if (Presets::exists(name) && !confirm(window(), L(QStringLiteral("Thay mẫu “%@” bằng các quy tắc này?"),
                                                      {Presets::cleanName(name)})))
        return false;
    if (std::optional<QString> problem = Presets::save(name, settings)) {
        tell(*problem);
        return false;
    }
    return true;
}

// The name is checked before saveAs, so nobody is asked about replacing a preset under a name that
// cannot be used. The rules and order are taken from the model after the prompt closes.
void PresetMenu::saveCurrent()
{
    const std::optional<QString> name =
        askName(window(), L(QStringLiteral("Lưu quy tắc hiện tại")), QString());
    if (!name)
        return;
    if (std::optional<QString> problem = Presets::checkName(*name))
        return tell(*problem);
    saveAs(*name, RulesFile{m_model.rules(), m_model.order(), QString()});
}

void PresetMenu::renamePreset(const QString& name)
{
    const std::optional<QString> to = askName(window(), L(QStringLiteral("Đổi tên mẫu")), name);
    // Cancelling, or a new name that cleans to the present one, ends here without touching the
    // store.
    if (!to || Presets::cleanName(*to) == name)
        return;
    if (std::optional<QString> problem = Presets::rename(name, *to))
        tell(*problem);
}

void PresetMenu::deletePreset(const QString& name)
{
    if (!confirm(window(), L(QStringLiteral("Xoá mẫu “%@”?"), {name})))
        return;
    if (std::optional<QString> problem = Presets::remove(name))
        tell(*problem);
}

// Loading comes before the file dialog: a preset that cannot be read is reported before the user
// picks a place for it.
void PresetMenu::exportPreset(const QString& name)
{
    std::variant<RulesFile, QString> read = Presets::load(name);
    if (auto* problem = std::get_if<QString>(&read))
        return tell(*problem);
    const QString path = chooseFile(window(), true, suggestedFile(name));
    if (path.isEmpty())
        return;
    if (std::optional<QString> problem = Presets::writeExported(path, std::get<RulesFile>(read)))
        tell(*problem);
}

// Reads the chosen file, asks for a name, then saves through the same path as saveCurrent, with
// the same question before replacing. The rules in force stay unchanged; the imported preset has
// to be picked from the menu to apply.
void PresetMenu::importPreset()
{
    const QString path = chooseFile(window(), false, QString());
    if (path.isEmpty())
        return;
    std::variant<RulesFile, QString> read = Presets::readExported(path);
    if (auto* problem = std::get_if<QString>(&read))
        return tell(*problem);
    RulesFile settings = std::get<RulesFile>(std::move(read));
    // A rules file of nomira-cli has no name of its own: its file name stands in.
    const QString suggested = settings.name.isEmpty() ? QFileInfo(path).completeBaseName() : settings.name;
    // The suggestion can be edited. For a file without a name, "trip.v2.json" suggests "trip.v2",
    // since only the last extension is dropped.
    const std::optional<QString> name = askName(window(), L(QStringLiteral("Nhập mẫu quy tắc")), suggested);
    if (!name)
        return;
    if (std::optional<QString> problem = Presets::checkName(*name))
        return tell(*problem);
    saveAs(*name, settings);
}
