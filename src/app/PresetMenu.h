// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RulesJson.h"

#include <QString>
#include <QToolButton>
#include <functional>
#include <optional>

class QMenu;
class RenameModel;

// The "Presets" button of the rules panel: its menu applies a saved preset to the
// model's rules and order, saves the current ones under a name, renames, deletes,
// exports and imports. Nothing is applied unless the user picks it; what fails is
// told through the model's message.
class PresetMenu : public QToolButton
{
    Q_OBJECT
public:
    explicit PresetMenu(RenameModel& model, QWidget* parent = nullptr);

    // The questions the menu asks, replaceable so that tests answer them.
    struct Prompts {
        // A name, prefilled with `text`; nothing when cancelled.
        std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& text)>
            name;
        // Yes or no to a question that replaces or deletes something.
        std::function<bool(QWidget* parent, const QString& question)> confirm;
        // A file to export to (`save`) or import from; empty when cancelled.
        std::function<QString(QWidget* parent, bool save, const QString& suggested)> file;
    };
    static void setPromptsForTesting(Prompts prompts);

    // Fills the menu from the stored presets (the menu does it each time it opens).
    void refill();

private:
    void apply(const QString& name);
    void saveCurrent();
    void renamePreset(const QString& name);
    void deletePreset(const QString& name);
    void exportPreset(const QString& name);
    void importPreset();
    // Saves after asking before a preset of that name is replaced; false when the user
    // said no or the save failed (and was told).
    bool saveAs(const QString& name, const RulesFile& settings);
    void tell(const QString& problem);

    RenameModel& m_model;
    QMenu* m_menu = nullptr;
};
