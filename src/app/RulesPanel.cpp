// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RulesPanel.h"

#include "language/Lang.h"
#include "model/RenameModel.h"
#include "platform/DateFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace
{

// One edit of the rule set: copy, change one field, hand the whole value back.
template <typename Edit> void editRules(RenameModel& model, Edit edit)
{
    RenameRules rules = model.rules();
    edit(rules);
    model.setRules(rules);
}

QComboBox* picker(const QString& name)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    // As wide as its longest choice: the panel widens for it rather than cut a choice.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// A stored value that matches no choice shows no selection.
void select(QComboBox* box, const QVariant& value)
{
    const QSignalBlocker block(box);
    box->setCurrentIndex(box->findData(value));
}

template <typename E> void fillOptions(QComboBox* box)
{
    for (E value : Option<E>::allCases)
        box->addItem(title(value), rawValue(value));
}

void setText(QLineEdit* field, const QString& text)
{
    // Rewriting the same text would move the cursor of the field being typed in.
    if (field->text() != text) {
        const QSignalBlocker block(field);
        field->setText(text);
    }
}

void setChecked(QCheckBox* box, bool on)
{
    const QSignalBlocker block(box);
    box->setChecked(on);
}

QLineEdit* textField(const QString& name)
{
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setClearButtonEnabled(true);
    return field;
}

QCheckBox* toggle(const QString& name, const QString& text)
{
    auto* box = new QCheckBox(text);
    box->setObjectName(name);
    return box;
}

// A rounded card drawn from the palette in force: a shade between the window and its
// text, so that the fields (in the base colour) stand out on it, light or dark.
class RuleCard : public QFrame
{
public:
    explicit RuleCard(QWidget* parent = nullptr) : QFrame(parent)
    {
        setObjectName(QStringLiteral("ruleCard"));
    }

    static QColor mix(const QColor& a, const QColor& b, qreal t)
    {
        return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                                a.greenF() + (b.greenF() - a.greenF()) * t,
                                a.blueF() + (b.blueF() - a.blueF()) * t);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor window = palette().color(QPalette::Window);
        const QColor text = palette().color(QPalette::WindowText);
        p.setPen(QPen(mix(window, text, 0.16), 1));
        p.setBrush(mix(window, text, 0.05));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

} // namespace

void RulesPanel::FormRow::setVisible(bool visible) const
{
    label->setVisible(visible);
    control->setVisible(visible);
}

RulesPanel::RulesPanel(RenameModel& model, QWidget* parent) : QScrollArea(parent), m_model(model)
{
    setObjectName(QStringLiteral("rulesPanel"));
    setFixedWidth(panelWidth);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The controls inside take the focus; the scrolling area itself has nothing to say.
    setFocusPolicy(Qt::NoFocus);
    build();
    connect(&m_model, &RenameModel::rulesChanged, this, &RulesPanel::sync);
    connect(&m_model, &RenameModel::orderChanged, this, &RulesPanel::sync);
    connect(&Lang::shared(), &Lang::changed, this, [this] {
        // The switch finishes installing its table after the notice: look in a later turn.
        if (m_languageCheckPending)
            return;
        m_languageCheckPending = true;
        QTimer::singleShot(0, this, &RulesPanel::languageChanged);
    });
}

void RulesPanel::languageChanged()
{
    m_languageCheckPending = false;
    if (Lang::shared().code() != m_code)
        build();
}

void RulesPanel::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    // In a later turn, once the controls have their new font as well.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        QMetaObject::invokeMethod(this, &RulesPanel::fitWidth, Qt::QueuedConnection);
}

// The panel keeps its width unless a label or picker needs more; the room of the
// vertical scroll bar is counted always, so that the bar appearing (numbering on, a
// banner above) never cuts a picker's text.
void RulesPanel::fitWidth()
{
    QWidget* form = widget();
    if (!form)
        return;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    int needed = 0;
    // Hidden rows count too, so that turning numbering on never makes the panel jump.
    for (QFrame* card : form->findChildren<QFrame*>(QStringLiteral("ruleCard"))) {
        auto* grid = static_cast<QGridLayout*>(card->layout());
        int labels = 0, controls = 0, spanning = 0;
        for (int i = 0; i < grid->count(); ++i) {
            QWidget* w = grid->itemAt(i)->widget();
            if (!w)
                continue;
            int r = 0, c = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &r, &c, &rows, &columns);
            int width = w->minimumSizeHint().width();
            // The start label grows with the number: room for the largest start.
            if (w == m_startLabel)
                width = qMax(width,
                             w->fontMetrics().horizontalAdvance(L(QStringLiteral("Bắt đầu từ %d"), {99999})) +
                                 m_startLabel->margin() * 2);
            if (columns > 1)
                spanning = qMax(spanning, width);
            else if (c == 0)
                labels = qMax(labels, width);
            else
                controls = qMax(controls, width);
        }
        const QMargins m = grid->contentsMargins();
        needed = qMax(needed,
                      qMax(spanning, labels + grid->horizontalSpacing() + controls) + m.left() + m.right());
    }
    const QMargins m = form->layout()->contentsMargins();
    setFixedWidth(qMax(panelWidth, needed + m.left() + m.right() + bar + frameWidth() * 2));
}

QWidget* RulesPanel::section(QVBoxLayout* form, const QString& header)
{
    auto* title = new QLabel(header);
    title->setObjectName(QStringLiteral("sectionHeader"));
    QFont f = title->font();
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    title->setContentsMargins(4, 8, 0, 0);
    form->addWidget(title);

    auto* card = new RuleCard;
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    form->addWidget(card);
    return card;
}

// A labelled control: the label in the card's first column, the control in the second,
// so the controls of a card line up. Returns the pair to show or hide as one row.
RulesPanel::FormRow RulesPanel::row(QWidget* card, const QString& text, QWidget* control)
{
    auto* grid = static_cast<QGridLayout*>(card->layout());
    const int r = grid->rowCount();
    auto* label = new QLabel(text, card);
    label->setBuddy(control);
    control->setParent(card);
    control->setAccessibleName(text);
    grid->addWidget(label, r, 0);
    grid->addWidget(control, r, 1);
    if (!text.isEmpty())
        m_mnemonicTargets << label;
    return {label, control};
}

void RulesPanel::addToCard(QWidget* card, QWidget* control)
{
    auto* grid = static_cast<QGridLayout*>(card->layout());
    control->setParent(card);
    grid->addWidget(control, grid->rowCount(), 0, 1, 2);
    m_mnemonicTargets << control;
}

void RulesPanel::build()
{
    m_code = Lang::shared().code();
    m_mnemonicTargets.clear();
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("rulesForm"));
    auto* v = new QVBoxLayout(form);
    v->setContentsMargins(12, 4, 12, 12);
    v->setSpacing(4);
    buildFindCard(v);
    buildAddedTextCard(v);
    buildDateCard(v);
    buildNumberingCard(v);
    buildCaseCard(v);
    buildOrderCard(v);
    v->addStretch(1);

    // The old form goes with its controls; the new one starts from the model.
    setWidget(form);
    sync();
    fitWidth();
    emit rebuilt();
}

void RulesPanel::buildFindCard(QVBoxLayout* form)
{
    QWidget* card = section(form, L(QStringLiteral("Tìm và thay")));
    m_find = textField(QStringLiteral("findField"));
    row(card, L(QStringLiteral("Tìm")), m_find);
    m_replace = textField(QStringLiteral("replaceField"));
    row(card, L(QStringLiteral("Thay bằng")), m_replace);
    m_matchCase = toggle(QStringLiteral("matchCaseToggle"), L(QStringLiteral("Phân biệt chữ hoa, thường")));
    addToCard(card, m_matchCase);

    RenameModel& model = m_model;
    connect(m_find, &QLineEdit::textChanged, this,
            [&model](const QString& t) { editRules(model, [&](RenameRules& r) { r.find = t; }); });
    connect(m_replace, &QLineEdit::textChanged, this,
            [&model](const QString& t) { editRules(model, [&](RenameRules& r) { r.replace = t; }); });
    connect(m_matchCase, &QCheckBox::toggled, this,
            [&model](bool on) { editRules(model, [&](RenameRules& r) { r.matchCase = on; }); });
}

void RulesPanel::buildAddedTextCard(QVBoxLayout* form)
{
    QWidget* card = section(form, L(QStringLiteral("Thêm chữ")));
    m_prefix = textField(QStringLiteral("prefixField"));
    row(card, L(QStringLiteral("Thêm vào trước")), m_prefix);
    m_suffix = textField(QStringLiteral("suffixField"));
    row(card, L(QStringLiteral("Thêm vào sau")), m_suffix);

    RenameModel& model = m_model;
    connect(m_prefix, &QLineEdit::textChanged, this,
            [&model](const QString& t) { editRules(model, [&](RenameRules& r) { r.prefix = t; }); });
    connect(m_suffix, &QLineEdit::textChanged, this,
            [&model](const QString& t) { editRules(model, [&](RenameRules& r) { r.suffix = t; }); });
}

void RulesPanel::buildDateCard(QVBoxLayout* form)
{
    QWidget* card = section(form, L(QStringLiteral("Đặt tên theo ngày")));
    m_useDate =
        toggle(QStringLiteral("useDateToggle"), L(QStringLiteral("Dùng ngày chụp ảnh / ngày tạo file")));
    addToCard(card, m_useDate);
    m_dateFormat = picker(QStringLiteral("dateFormatPicker"));
    // Example dates, shown as they stand in every language.
    m_dateFormat->addItem(QStringLiteral("2026-11-20 08.30.15"), QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    m_dateFormat->addItem(QStringLiteral("2026-11-20"), QStringLiteral("yyyy-MM-dd"));
    m_dateFormat->addItem(QStringLiteral("20-11-2026"), QStringLiteral("dd-MM-yyyy"));
    m_dateFormat->addItem(QStringLiteral("20261120_083015"), QStringLiteral("yyyyMMdd_HHmmss"));
    m_dateFormatRow = row(card, L(QStringLiteral("Kiểu ngày")), m_dateFormat);
    buildPhotoRules(card);

    RenameModel& model = m_model;
    connect(m_useDate, &QCheckBox::toggled, this,
            [&model](bool on) { editRules(model, [&](RenameRules& r) { r.useDateName = on; }); });
    connect(m_dateFormat, &QComboBox::activated, this, [this, &model, box = m_dateFormat](int i) {
        m_customDate = !box->itemData(i).isValid();
        if (m_customDate) {
            syncPhotoRules(model.rules()); // the pattern field appears with the pattern in force
            m_datePattern->setFocus();
            return;
        }
        editRules(model, [&](RenameRules& r) { r.dateFormat = box->itemData(i).toString(); });
    });
}

void RulesPanel::buildNumberingCard(QVBoxLayout* form)
{
    QWidget* card = section(form, L(QStringLiteral("Đánh số")));
    m_numbering = toggle(QStringLiteral("numberingToggle"), L(QStringLiteral("Thêm số thứ tự")));
    addToCard(card, m_numbering);
    m_position = picker(QStringLiteral("numberPositionPicker"));
    fillOptions<NumberPosition>(m_position);
    m_positionRow = row(card, L(QStringLiteral("Vị trí")), m_position);
    m_start = new QSpinBox;
    m_start->setObjectName(QStringLiteral("numberStartStepper"));
    m_start->setRange(0, 99999);
    m_start->setSingleStep(1);
    m_start->setAlignment(Qt::AlignRight);
    // The label names the start number itself; it changes with every step.
    m_startRow = row(card, QString(), m_start);
    m_startLabel = m_startRow.label;
    m_startLabel->setObjectName(QStringLiteral("numberStartLabel"));
    m_digits = picker(QStringLiteral("numberDigitsPicker"));
    // Digit examples, shown as they stand.
    m_digits->addItem(QStringLiteral("1, 2, 3"), qint64(1));
    m_digits->addItem(QStringLiteral("01, 02, 03"), qint64(2));
    m_digits->addItem(QStringLiteral("001, 002, 003"), qint64(3));
    m_digits->addItem(QStringLiteral("0001, 0002"), qint64(4));
    m_digitsRow = row(card, L(QStringLiteral("Số chữ số")), m_digits);
    m_separator = picker(QStringLiteral("numberSeparatorPicker"));
    m_separator->addItem(L(QStringLiteral("Khoảng trắng")), QStringLiteral(" "));
    m_separator->addItem(QStringLiteral("-"), QStringLiteral("-"));
    m_separator->addItem(QStringLiteral("_"), QStringLiteral("_"));
    m_separator->addItem(L(QStringLiteral("Không có")), QString(QLatin1String("")));
    m_separatorRow = row(card, L(QStringLiteral("Nối bằng")), m_separator);
    m_fixDuplicatesByNumber = toggle(QStringLiteral("fixDuplicatesNumberingToggle"),
                                     L(QStringLiteral("Trùng tên thì thêm -2, -3…")));
    addToCard(card, m_fixDuplicatesByNumber);
    connect(m_fixDuplicatesByNumber, &QCheckBox::toggled, this,
            [this](bool on) { editRules(m_model, [&](RenameRules& r) { r.fixDuplicates = on; }); });

    RenameModel& model = m_model;
    connect(m_numbering, &QCheckBox::toggled, this,
            [&model](bool on) { editRules(model, [&](RenameRules& r) { r.numbering = on; }); });
    connect(m_position, &QComboBox::activated, this, [&model, box = m_position](int i) {
        if (auto v = fromRawValue<NumberPosition>(box->itemData(i).toString()))
            editRules(model, [&](RenameRules& r) { r.numberPosition = *v; });
    });
    connect(m_start, &QSpinBox::valueChanged, this,
            [&model](int n) { editRules(model, [&](RenameRules& r) { r.numberStart = n; }); });
    connect(m_digits, &QComboBox::activated, this, [&model, box = m_digits](int i) {
        editRules(model, [&](RenameRules& r) { r.numberDigits = box->itemData(i).toLongLong(); });
    });
    connect(m_separator, &QComboBox::activated, this, [&model, box = m_separator](int i) {
        editRules(model, [&](RenameRules& r) { r.numberSeparator = box->itemData(i).toString(); });
    });
}

namespace
{

// What a custom date pattern makes of an example date, or why it cannot make a name:
// empty, "/" or ":" in the result, or no date field at all (every file of a folder
// would get the same name).
std::pair<QString, bool> datePatternNote(const QString& pattern)
{
    if (pattern.isEmpty())
        return {L(QStringLiteral("Mẫu ngày trống")), true};
    DateFormatter formatter(pattern);
    const QString example = formatter.format(QDateTime(QDate(2026, 11, 20), QTime(8, 30, 15)));
    const QString other = formatter.format(QDateTime(QDate(2031, 3, 9), QTime(17, 5, 42)));
    if (example.isEmpty())
        return {L(QStringLiteral("Mẫu ngày không cho ra tên")), true};
    if (example.contains(u'/') || example.contains(u':'))
        return {L(QStringLiteral("Tên không được có dấu / hoặc :")) + QStringLiteral(" — ") + example, true};
    if (example == other)
        return {L(QStringLiteral("Mẫu không có phần ngày giờ: mọi file sẽ trùng tên")), true};
    return {L(QStringLiteral("Ví dụ: %@"), {example}), false};
}

} // namespace

void RulesPanel::buildPhotoRules(QWidget* dateCard)
{
    m_dateFormat->addItem(L(QStringLiteral("Tuỳ chỉnh…")), QVariant());
    m_datePattern = textField(QStringLiteral("datePatternField"));
    m_datePatternRow = row(dateCard, L(QStringLiteral("Mẫu ngày")), m_datePattern);
    m_dateExample = new QLabel;
    m_dateExample->setObjectName(QStringLiteral("dateExampleLabel"));
    m_dateExample->setWordWrap(true);
    addToCard(dateCard, m_dateExample);
    m_mnemonicTargets.removeAll(m_dateExample);
    m_fixDuplicatesByDate =
        toggle(QStringLiteral("fixDuplicatesDateToggle"), L(QStringLiteral("Trùng tên thì thêm -2, -3…")));
    addToCard(dateCard, m_fixDuplicatesByDate);
    m_companions =
        toggle(QStringLiteral("companionsToggle"), L(QStringLiteral("Live Photo, RAW đi theo ảnh")));
    addToCard(dateCard, m_companions);

    RenameModel& model = m_model;
    connect(m_datePattern, &QLineEdit::textChanged, this,
            [&model](const QString& t) { editRules(model, [&](RenameRules& r) { r.dateFormat = t; }); });
    connect(m_fixDuplicatesByDate, &QCheckBox::toggled, this,
            [&model](bool on) { editRules(model, [&](RenameRules& r) { r.fixDuplicates = on; }); });
    connect(m_companions, &QCheckBox::toggled, this,
            [&model](bool on) { editRules(model, [&](RenameRules& r) { r.companions = on; }); });
}

void RulesPanel::syncPhotoRules(const RenameRules& r)
{
    const int custom = m_dateFormat->count() - 1;
    const bool preset = m_dateFormat->findData(r.dateFormat) >= 0;
    if (m_customDate || !preset) {
        const QSignalBlocker block(m_dateFormat);
        m_dateFormat->setCurrentIndex(custom);
    }
    setText(m_datePattern, r.dateFormat);
    const bool showPattern = r.useDateName && m_dateFormat->currentIndex() == custom;
    m_datePatternRow.setVisible(showPattern);
    const auto [note, problem] = datePatternNote(r.dateFormat);
    m_dateExample->setText(note);
    m_dateExample->setProperty("problem", problem);
    m_dateExample->setStyleSheet(problem ? QStringLiteral("color: #d9363e;") : QString());
    m_dateExample->setVisible(showPattern);
    setChecked(m_fixDuplicatesByDate, r.fixDuplicates);
    setChecked(m_fixDuplicatesByNumber, r.fixDuplicates);
    m_fixDuplicatesByDate->setVisible(r.useDateName);
    setChecked(m_companions, r.companions);
}

void RulesPanel::buildCaseCard(QVBoxLayout* form)
{
    QWidget* card = section(form, L(QStringLiteral("Kiểu chữ")));
    m_caseStyle = picker(QStringLiteral("caseStylePicker"));
    fillOptions<CaseStyle>(m_caseStyle);
    row(card, L(QStringLiteral("Chữ hoa, thường")), m_caseStyle);
    m_removeAccents = toggle(QStringLiteral("removeAccentsToggle"), L(QStringLiteral("Bỏ dấu tiếng Việt")));
    addToCard(card, m_removeAccents);
    m_spaces = picker(QStringLiteral("spacesPicker"));
    fillOptions<SpaceStyle>(m_spaces);
    row(card, L(QStringLiteral("Khoảng trắng")), m_spaces);
    m_lowercaseExtension = toggle(QStringLiteral("lowercaseExtensionToggle"),
                                  L(QStringLiteral("Đuôi file viết thường (.JPG → .jpg)")));
    addToCard(card, m_lowercaseExtension);

    RenameModel& model = m_model;
    connect(m_caseStyle, &QComboBox::activated, this, [&model, box = m_caseStyle](int i) {
        if (auto v = fromRawValue<CaseStyle>(box->itemData(i).toString()))
            editRules(model, [&](RenameRules& r) { r.caseStyle = *v; });
    });
    connect(m_removeAccents, &QCheckBox::toggled, this,
            [&model](bool on) { editRules(model, [&](RenameRules& r) { r.removeAccents = on; }); });
    connect(m_spaces, &QComboBox::activated, this, [&model, box = m_spaces](int i) {
        if (auto v = fromRawValue<SpaceStyle>(box->itemData(i).toString()))
            editRules(model, [&](RenameRules& r) { r.spaces = *v; });
    });
    connect(m_lowercaseExtension, &QCheckBox::toggled, this,
            [&model](bool on) { editRules(model, [&](RenameRules& r) { r.lowercaseExtension = on; }); });
}

void RulesPanel::buildOrderCard(QVBoxLayout* form)
{
    QWidget* card = section(form, L(QStringLiteral("Thứ tự file")));
    m_order = picker(QStringLiteral("orderPicker"));
    fillOptions<SortOrder>(m_order);
    row(card, L(QStringLiteral("Sắp xếp")), m_order);
    m_reset = new QPushButton(L(QStringLiteral("Đặt lại các quy tắc")));
    m_reset->setObjectName(QStringLiteral("resetButton"));
    addToCard(card, m_reset);

    RenameModel& model = m_model;
    connect(m_order, &QComboBox::activated, this, [&model, box = m_order](int i) {
        if (auto v = fromRawValue<SortOrder>(box->itemData(i).toString()))
            model.setOrder(*v);
    });
    connect(m_reset, &QPushButton::clicked, this, [&model] { model.resetRules(); });
}

void RulesPanel::sync()
{
    const RenameRules& r = m_model.rules();
    syncFindCard(r);
    syncAddedTextCard(r);
    syncDateCard(r);
    syncNumberingCard(r);
    syncCaseCard(r);
    syncOrderCard();
}

void RulesPanel::syncFindCard(const RenameRules& r)
{
    setText(m_find, r.find);
    setText(m_replace, r.replace);
    setChecked(m_matchCase, r.matchCase);
}

void RulesPanel::syncAddedTextCard(const RenameRules& r)
{
    setText(m_prefix, r.prefix);
    setText(m_suffix, r.suffix);
}

// Conditional rows are absent, not disabled, while their condition does not hold.
void RulesPanel::syncDateCard(const RenameRules& r)
{
    setChecked(m_useDate, r.useDateName);
    select(m_dateFormat, r.dateFormat);
    m_dateFormatRow.setVisible(r.useDateName);
    syncPhotoRules(r);
}

void RulesPanel::syncNumberingCard(const RenameRules& r)
{
    setChecked(m_numbering, r.numbering);
    select(m_position, rawValue(r.numberPosition));
    {
        const QSignalBlocker block(m_start);
        m_start->setValue(static_cast<int>(std::clamp<qint64>(r.numberStart, 0, 99999)));
    }
    const QString startText = L(QStringLiteral("Bắt đầu từ %d"), {r.numberStart});
    m_startLabel->setText(startText);
    m_start->setAccessibleName(startText);
    select(m_digits, r.numberDigits);
    select(m_separator, r.numberSeparator);
    m_positionRow.setVisible(r.numbering);
    m_startRow.setVisible(r.numbering);
    m_digitsRow.setVisible(r.numbering);
    m_separatorRow.setVisible(r.numbering && r.numberPosition != NumberPosition::replace);
}

void RulesPanel::syncCaseCard(const RenameRules& r)
{
    select(m_caseStyle, rawValue(r.caseStyle));
    setChecked(m_removeAccents, r.removeAccents);
    select(m_spaces, rawValue(r.spaces));
    setChecked(m_lowercaseExtension, r.lowercaseExtension);
}

void RulesPanel::syncOrderCard()
{
    select(m_order, rawValue(m_model.order()));
}
