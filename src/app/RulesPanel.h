// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RenameRules.h"

#include <QScrollArea>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QVBoxLayout;
class PresetMenu;
class RenameModel;

// The right-hand column: every rule and the file order, each control written straight
// into the model on every change. The panel keeps no rules of its own; it mirrors the
// model after each change and is built anew when the interface language changes.
class RulesPanel : public QScrollArea
{
    Q_OBJECT
public:
    // The width the panel keeps unless its widest picker or label needs more.
    static constexpr int panelWidth = 290;

    explicit RulesPanel(RenameModel& model, QWidget* parent = nullptr);

    // Mirrors the model into the controls without writing back; conditional rows
    // appear and disappear here.
    void sync();

    // The texts that can carry a keyboard mnemonic (labels of fields, toggles, the
    // reset button), in the order of the form.
    QList<QWidget*> mnemonicTargets() const { return m_mnemonicTargets; }

signals:
    // The form was built anew (a language switch): texts and mnemonics are fresh.
    void rebuilt();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // A labelled control of the form, shown or hidden as one row.
    struct FormRow {
        QLabel* label = nullptr;
        QWidget* control = nullptr;
        void setVisible(bool visible) const;
    };

private:
    void build();
    void languageChanged();
    void fitWidth();
    QWidget* section(QVBoxLayout* form, const QString& header);
    // Whether the row's label answers an Alt key of its own, or the row is reached
    // through its group (the disclosure or control before it).
    enum class Reach { ownKey, inGroup };
    FormRow row(QWidget* card, const QString& text, QWidget* control, Reach reach = Reach::ownKey);
    void addToCard(QWidget* card, QWidget* control);
    // A "More" disclosure at the foot of a card: the rows given are shown only while
    // it is open, and it opens by itself when one of them holds a value of its own.
    QToolButton* moreButton(QWidget* card, const QString& name);
    QWidget* positionControl(const QString& name, QSpinBox*& offset, QComboBox*& from);
    void buildMoreFind(QWidget* card);
    void buildMoreAddedText(QWidget* card);
    void buildMoreNumbering(QWidget* card);
    void buildMoreCase(QWidget* card);
    void syncMoreFind(const RenameRules& r);
    void syncMoreAddedText(const RenameRules& r);
    void syncMoreNumbering(const RenameRules& r);
    void syncMoreCase(const RenameRules& r);

    // One function per card: each builds its controls and wires them to the model,
    // and each mirrors the model into its own controls.
    void buildFindCard(QVBoxLayout* form);
    void buildAddedTextCard(QVBoxLayout* form);
    void buildDateCard(QVBoxLayout* form);
    void buildNumberingCard(QVBoxLayout* form);
    void buildCaseCard(QVBoxLayout* form);
    void buildOrderCard(QVBoxLayout* form);
    void syncFindCard(const RenameRules& r);
    void syncAddedTextCard(const RenameRules& r);
    void syncDateCard(const RenameRules& r);
    void syncNumberingCard(const RenameRules& r);
    void syncCaseCard(const RenameRules& r);
    void syncOrderCard();

    RenameModel& m_model;
    QString m_code;
    QList<QWidget*> m_mnemonicTargets;
    bool m_languageCheckPending = false;
    bool m_mirroring = false; // sync() writes the model's values into the controls

    QLineEdit* m_find = nullptr;
    QLineEdit* m_replace = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QLineEdit* m_prefix = nullptr;
    QLineEdit* m_suffix = nullptr;
    QCheckBox* m_useDate = nullptr;
    FormRow m_dateFormatRow{};
    QComboBox* m_dateFormat = nullptr;
    QCheckBox* m_numbering = nullptr;
    FormRow m_positionRow{};
    QComboBox* m_position = nullptr;
    FormRow m_startRow{};
    QLabel* m_startLabel = nullptr;
    QSpinBox* m_start = nullptr;
    FormRow m_digitsRow{};
    QComboBox* m_digits = nullptr;
    FormRow m_separatorRow{};
    QComboBox* m_separator = nullptr;
    QComboBox* m_caseStyle = nullptr;
    QCheckBox* m_removeAccents = nullptr;
    QComboBox* m_spaces = nullptr;
    QCheckBox* m_lowercaseExtension = nullptr;
    QComboBox* m_order = nullptr;
    QPushButton* m_reset = nullptr;
    PresetMenu* m_presets = nullptr;

    // The rules beyond the plain ones.
    QCheckBox* m_regex = nullptr;
    QLabel* m_findProblem = nullptr;
    QToolButton* m_moreFind = nullptr;
    FormRow m_scopeRow{};
    QComboBox* m_scope = nullptr;
    QToolButton* m_moreAddedText = nullptr;
    FormRow m_insertRow{}, m_insertAtRow{}, m_deleteRow{}, m_deleteAtRow{};
    QLineEdit* m_insert = nullptr;
    QSpinBox* m_insertAt = nullptr;
    QComboBox* m_insertFrom = nullptr;
    QSpinBox* m_deleteCount = nullptr;
    QSpinBox* m_deleteAt = nullptr;
    QComboBox* m_deleteFrom = nullptr;
    FormRow m_stepRow{};
    QSpinBox* m_step = nullptr;
    QCheckBox* m_perFolder = nullptr;
    QToolButton* m_moreCase = nullptr;
    FormRow m_extensionRow{};
    QLineEdit* m_newExtension = nullptr;
    QCheckBox* m_removeExtension = nullptr;
    QCheckBox* m_subFolders = nullptr;
    // Numbering only where names collide shows in both the date and the numbering
    // card: two boxes of one rule.
    QCheckBox* m_fixDuplicatesByDate = nullptr;
    QCheckBox* m_fixDuplicatesByNumber = nullptr;
    QCheckBox* m_companions = nullptr;
    // "Custom…" in the date picker: a pattern of the user's own, with a live example.
    FormRow m_datePatternRow{};
    QLineEdit* m_datePattern = nullptr;
    QLabel* m_dateExample = nullptr;
    bool m_customDate = false; // chosen, even while the pattern equals a choice
    void buildPhotoRules(QWidget* dateCard);
    void syncPhotoRules(const RenameRules& r);
};
