#pragma once

#include <QScrollArea>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class RenameModel;

// The right-hand column: every rule and the file order, each control written straight
// into the model on every change. The panel keeps no rules of its own; it mirrors the
// model after each change and is built anew when the interface language changes.
class RulesPanel : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 290;

    explicit RulesPanel(RenameModel& model, QWidget* parent = nullptr);

    // Mirrors the model into the controls without writing back; conditional rows
    // appear and disappear here.
    void sync();

    // A labelled control of the form, shown or hidden as one row.
    struct FormRow {
        QLabel* label = nullptr;
        QWidget* control = nullptr;
        void setVisible(bool visible) const;
    };

private:
    void build();
    void languageChanged();
    QWidget* section(QVBoxLayout* form, const QString& header);

    RenameModel& m_model;
    QString m_code;
    bool m_languageCheckPending = false;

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
};
