// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RulesPanel.h"

#include "app/Mnemonics.h"
#include "app/PresetMenu.h"
#include "core/RenameEngine.h"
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
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace
{

// One edit of the rule set: copy, change one field, hand the whole value back.
template <typename Edit> void editRules(RenameModel& model, Edit edit)
{
    // The edit works on a copy, so the fields it leaves alone keep the model's present values and
    // the model receives the change as one complete set. Handlers that write rules go through here
    // instead of keeping their own copy, which could be stale.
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
    // findData returns -1 when nothing matches, and index -1 clears the selection. The date picker
    // relies on this step before syncPhotoRules moves it to the custom entry.
    box->setCurrentIndex(box->findData(value));
}

// A box of options shows their labels and holds the values themselves.
template <typename E> QVariant valueData(E value)
{
    // Enum values are stored as int, the same form select() searches for and valueAt() casts back.
    // Storing them in another form in one place would break the lookup in the others.
    return static_cast<int>(value);
}

// Expects an index from a box filled with valueData() values. An entry without data would read as
// 0 and be taken for the enumerator with that value.
template <typename E> E valueAt(const QComboBox* box, int i)
{
    return static_cast<E>(box->itemData(i).toInt());
}

// Entries follow the order of allCases, each with its translated title and its stored value, so
// reading a choice does not depend on its position.
template <typename E> void fillOptions(QComboBox* box)
{
    for (E value : Option<E>::allCases)
        box->addItem(title(value), valueData(value));
}

// Not with the field's signals blocked: its clear button follows them, and would stay
// on an emptied field or off a filled one. The panel ignores its own writes instead.
void setText(QLineEdit* field, const QString& text)
{
    // Rewriting the same text would move the cursor of the field being typed in.
    if (field->text() != text)
        field->setText(text);
}

// With the signals blocked, toggled does not fire and no edit goes back to the model. Whatever
// else depends on the box, such as the visibility of rows, therefore has to be set by the sync
// methods themselves.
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

    // Linear blend per channel: t = 0 gives a, t = 1 gives b. With a white window and black text,
    // 0.05 gives a channel of 0.95 for the fill and 0.16 gives 0.84 for the border. A dark palette
    // moves the other way, towards its light text. Alpha is not blended; the result is opaque.
    static QColor mix(const QColor& a, const QColor& b, qreal t)
    {
        // Qt 6 keeps the components as float.
        const auto channel = [t](float from, float to) { return float(from + (to - from) * t); };
        return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()),
                                channel(a.blueF(), b.blueF()));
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
        // A one-pixel pen is centred on its path, so half a pixel of inset on each side keeps the
        // whole border inside the widget and on full pixels.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

} // namespace

// Label and control are switched together, so a hidden row leaves no stray label and the grid
// gives its space to the rows below. The method is const because only the widgets pointed to
// change, not the pair.
void RulesPanel::FormRow::setVisible(bool visible) const
{
    label->setVisible(visible);
    control->setVisible(visible);
}

// Builds the form once and then connects, since build() already ends with a sync. After that each
// change of the rules, the order or the sub-folder setting in the model runs a full sync, whether
// it came from this panel, a preset or elsewhere.
RulesPanel::RulesPanel(RenameModel& model, QWidget* parent) : QScrollArea(parent), m_model(model)
{
    setObjectName(QStringLiteral("rulesPanel"));
    setFixedWidth(panelWidth);
    // The form follows the width of the viewport. With the horizontal bar switched off, whatever
    // did not fit could not be scrolled to, which is why fitWidth() widens the panel instead.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The controls inside take the focus; the scrolling area itself has nothing to say.
    setFocusPolicy(Qt::NoFocus);
    build();
    connect(&m_model, &RenameModel::rulesChanged, this, &RulesPanel::sync);
    connect(&m_model, &RenameModel::orderChanged, this, &RulesPanel::sync);
    connect(&m_model, &RenameModel::includesSubFoldersChanged, this, &RulesPanel::sync);
    connect(&Lang::shared(), &Lang::changed, this, [this] {
        // The switch finishes installing its table after the notice: look in a later turn.
        if (m_languageCheckPending)
            return;
        // Several notices in one turn lead to a single check: the flag stays set until
        // languageChanged() runs and clears it.
        m_languageCheckPending = true;
        QTimer::singleShot(0, this, &RulesPanel::languageChanged);
    });
}

void RulesPanel::languageChanged()
{
    // Cleared before the rebuild so that a notice arriving from now on schedules a new check. If
    // the language ends up the one the form was built in, the form and the keyboard focus in it
    // are left alone.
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
    // Measures each card as a grid of two columns plus rows that span both, and takes the widest
    // card. It needs the form installed by setWidget(), and does nothing before that.
    QWidget* form = widget();
    if (!form)
        return;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    int needed = 0;
    // Hidden rows count too, so that turning numbering on never makes the panel jump.
    for (QFrame* card : form->findChildren<QFrame*>(QStringLiteral("ruleCard"))) {
        // The cast relies on section() giving each frame named "ruleCard" a QGridLayout. A frame
        // of that name with another layout would make it invalid.
        auto* grid = static_cast<QGridLayout*>(card->layout());
        int labels = 0, controls = 0, spanning = 0;
        for (int i = 0; i < grid->count(); ++i) {
            QWidget* w = grid->itemAt(i)->widget();
            if (!w)
                continue;
            int r = 0, c = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &r, &c, &rows, &columns);
            // The minimum size hint depends on text and font, not on the present geometry, so it
            // also works for widgets that are hidden or not laid out yet.
            int width = w->minimumSizeHint().width();
            // The start label grows with the number: room for the largest start.
            if (w == m_startLabel)
                width = qMax(width,
                             w->fontMetrics().horizontalAdvance(L(QStringLiteral("Bắt đầu từ %d"), {99999})) +
                                 m_startLabel->margin() * 2);
            // Widgets across both columns are kept apart: they need the card's full width but must
            // not widen either column. Labels and controls are maximised separately because the
            // grid lines them up, so the widest label and the widest control count together even
            // when they are in different rows.
            if (columns > 1)
                spanning = qMax(spanning, width);
            else if (c == 0)
                labels = qMax(labels, width);
            else
                controls = qMax(controls, width);
        }
        const QMargins m = grid->contentsMargins();
        // For example, labels of 100, controls of 180 and the spacing of 8 make 288, which wins
        // over a spanning row of 250. The card's margins of 10 on each side bring it to 308.
        needed = qMax(needed,
                      qMax(spanning, labels + grid->horizontalSpacing() + controls) + m.left() + m.right());
    }
    const QMargins m = form->layout()->contentsMargins();
    // Continuing with 308, the form's margins of 12 on each side and a scroll bar of 14 give 346,
    // and with no frame nothing more is added. The panel becomes 346 wide if that exceeds
    // panelWidth and otherwise goes back to panelWidth, so it can shrink again after a smaller
    // font.
    setFixedWidth(qMax(panelWidth, needed + m.left() + m.right() + bar + frameWidth() * 2));
}

// Returns the card, not the layout. row(), addToCard() and fitWidth() all cast the card's layout
// to QGridLayout, so the layout type set here must stay the same.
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
    // Extra width goes to the control column; labels keep their natural width.
    grid->setColumnStretch(1, 1);
    form->addWidget(card);
    return card;
}

// A labelled control: the label in the card's first column, the control in the second,
// so the controls of a card line up. Returns the pair to show or hide as one row.
RulesPanel::FormRow RulesPanel::row(QWidget* card, const QString& text, QWidget* control, Reach reach)
{
    // Each call appends below the rows already there, so the order of calls in the build methods
    // is the order on screen.
    auto* grid = static_cast<QGridLayout*>(card->layout());
    const int r = grid->rowCount();
    auto* label = new QLabel(text, card);
    control->setParent(card);
    // The accessible name is set for every row, including group rows whose label gets no buddy and
    // so would not name the control.
    control->setAccessibleName(text);
    grid->addWidget(label, r, 0);
    grid->addWidget(control, r, 1);
    // A row of a group is reached through the group's own key and then Tab: the
    // window has fewer Alt keys than the form has rows.
    if (reach == Reach::ownKey) {
        label->setBuddy(control);
        // A label without text has no letter to mark. The start number's row is built that way and
        // registers its label itself afterwards.
        if (!text.isEmpty())
            m_mnemonicTargets << label;
    }
    return {label, control};
}

// The control spans both columns and is registered for an Alt letter. A widget that should have
// none must be removed from the targets afterwards or be put into the grid directly.
void RulesPanel::addToCard(QWidget* card, QWidget* control)
{
    auto* grid = static_cast<QGridLayout*>(card->layout());
    control->setParent(card);
    grid->addWidget(control, grid->rowCount(), 0, 1, 2);
    m_mnemonicTargets << control;
}

// Replaces the whole form: at construction and again when the language changes, since the texts
// are set as the controls are created. Values survive because they live in the model and sync()
// writes them back. A "More" group starts closed in the new form and is opened by sync() where its
// rules differ from the defaults.
void RulesPanel::build()
{
    // Remembered so that languageChanged() can tell a real switch from a notice that leaves the
    // language the same.
    m_code = Lang::shared().code();
    // The list holds pointers to controls of the form about to be deleted, so it is emptied before
    // the new ones are added.
    m_mnemonicTargets.clear();
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("rulesForm"));
    auto* v = new QVBoxLayout(form);
    v->setContentsMargins(12, 4, 12, 12);
    v->setSpacing(4);
    // Saved rules are one click away, and applied only by that click.
    m_presets = new PresetMenu(m_model);
    v->addWidget(m_presets, 0, Qt::AlignLeft);
    m_mnemonicTargets << m_presets;
    buildFindCard(v);
    buildAddedTextCard(v);
    buildDateCard(v);
    buildNumberingCard(v);
    buildCaseCard(v);
    buildOrderCard(v);
    v->addStretch(1);

    // The old form goes with its controls; the new one starts from the model.
    setWidget(form);
    // The form has to be installed before fitWidth(), which reads it through widget(), and synced
    // first so that labels have their real texts when measured. The signal comes last, when every
    // control exists and has its value.
    sync();
    fitWidth();
    emit rebuilt();
}

// Creates the rows from top to bottom, with the regex rows added by buildMoreFind(), and connects
// afterwards.
void RulesPanel::buildFindCard(QVBoxLayout* form)
{
    QWidget* card = section(form, L(QStringLiteral("Tìm và thay")));
    m_find = textField(QStringLiteral("findField"));
    row(card, L(QStringLiteral("Tìm")), m_find);
    m_replace = textField(QStringLiteral("replaceField"));
    row(card, L(QStringLiteral("Thay bằng")), m_replace);
    m_matchCase = toggle(QStringLiteral("matchCaseToggle"), L(QStringLiteral("Phân biệt chữ hoa, thường")));
    addToCard(card, m_matchCase);
    buildMoreFind(card);

    RenameModel& model = m_model;
    // textChanged also fires when sync() fills the field. The m_mirroring test keeps such a write
    // from being sent back to the model as if it had been typed.
    connect(m_find, &QLineEdit::textChanged, this, [this, &model](const QString& t) {
        if (!m_mirroring)
            editRules(model, [&](RenameRules& r) { r.find = t; });
    });
    connect(m_replace, &QLineEdit::textChanged, this, [this, &model](const QString& t) {
        if (!m_mirroring)
            editRules(model, [&](RenameRules& r) { r.replace = t; });
    });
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
    buildMoreAddedText(card);

    RenameModel& model = m_model;
    connect(m_prefix, &QLineEdit::textChanged, this, [this, &model](const QString& t) {
        if (!m_mirroring)
            editRules(model, [&](RenameRules& r) { r.prefix = t; });
    });
    connect(m_suffix, &QLineEdit::textChanged, this, [this, &model](const QString& t) {
        if (!m_mirroring)
            editRules(model, [&](RenameRules& r) { r.suffix = t; });
    });
}

// The picker shows a finished example and stores the pattern behind it, so choosing "20-11-2026"
// writes "dd-MM-yyyy" to the rules. buildPhotoRules() must run after these entries are added,
// because it appends the custom entry, which has to be last.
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
    // activated fires on the user's choice and not when sync() moves the selection. The custom
    // entry is the one whose data is invalid. The flag is updated before editRules(), so that the
    // sync caused by the edit already sees it and keeps the listed format selected.
    connect(m_dateFormat, &QComboBox::activated, this, [this, &model, box = m_dateFormat](int i) {
        m_customDate = !box->itemData(i).isValid();
        if (m_customDate) {
            // Choosing the custom entry changes no rule, so the model has nothing to announce. The
            // sync is called directly to show the pattern field, which has to be visible before it
            // can take the focus.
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
    // The same limits are repeated where the value is clamped in syncNumberingCard() and where
    // fitWidth() reserves room for the label; the three must change together.
    m_start->setRange(0, 99999);
    m_start->setSingleStep(1);
    m_start->setAlignment(Qt::AlignRight);
    // The label names the start number itself; it changes with every step.
    m_startRow = row(card, QString(), m_start);
    m_startLabel = m_startRow.label;
    m_startLabel->setObjectName(QStringLiteral("numberStartLabel"));
    // row() skips a label that is still empty, so the label is registered here. Its text is
    // written by syncNumberingCard().
    m_mnemonicTargets << m_startLabel;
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
    // The number's form is one group: the separator follows the digits by Tab.
    m_separatorRow = row(card, L(QStringLiteral("Nối bằng")), m_separator, Reach::inGroup);
    buildMoreNumbering(card);
    m_fixDuplicatesByNumber = toggle(QStringLiteral("fixDuplicatesNumberingToggle"),
                                     L(QStringLiteral("Trùng tên thì thêm -2, -3…")));
    addToCard(card, m_fixDuplicatesByNumber);
    // The rule has a second box in the date card. Both write the same field, and syncPhotoRules()
    // keeps them equal and shows one of them.
    connect(m_fixDuplicatesByNumber, &QCheckBox::toggled, this,
            [this](bool on) { editRules(m_model, [&](RenameRules& r) { r.fixDuplicates = on; }); });

    RenameModel& model = m_model;
    connect(m_numbering, &QCheckBox::toggled, this,
            [&model](bool on) { editRules(model, [&](RenameRules& r) { r.numbering = on; }); });
    connect(m_position, &QComboBox::activated, this, [&model, box = m_position](int i) {
        editRules(model, [&](RenameRules& r) { r.numberPosition = valueAt<NumberPosition>(box, i); });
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
    // The checks run from the plainest problem to the subtlest, and the first that applies is
    // reported. The bool is true for a problem and false for a plain example.
    if (pattern.isEmpty())
        return {L(QStringLiteral("Mẫu ngày trống")), true};
    DateFormatter formatter(pattern);
    const QString example = formatter.format(QDateTime(QDate(2026, 11, 20), QTime(8, 30, 15)));
    // The second date differs from the first in year, month, day, hour, minute and second. A
    // pattern with one of these fields therefore gives two different texts: "yyyy" gives 2026 and
    // 2031. A pattern of fixed characters gives the same text twice and is caught below.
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
    // The invalid data marks this entry as the custom one. It matches no stored pattern, and the
    // picker's handler recognises it by the missing value.
    m_dateFormat->addItem(L(QStringLiteral("Tuỳ chỉnh…")), QVariant());
    m_datePattern = textField(QStringLiteral("datePatternField"));
    // Reached by choosing "Custom…", which puts the cursor in it.
    m_datePatternRow = row(dateCard, L(QStringLiteral("Mẫu ngày")), m_datePattern, Reach::inGroup);
    m_dateExample = new QLabel;
    m_dateExample->setObjectName(QStringLiteral("dateExampleLabel"));
    m_dateExample->setWordWrap(true);
    addToCard(dateCard, m_dateExample);
    // addToCard() registered the label for an Alt letter, but its text is an example or a problem
    // and leads to no control, so it is taken out again.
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

// Runs after select() has tried to match the stored pattern, and settles whether the picker stands
// on a listed format or on the custom entry. It also keeps both boxes of the duplicate rule in
// step.
void RulesPanel::syncPhotoRules(const RenameRules& r)
{
    // The custom entry is found by position, so nothing may be added to the picker after it.
    const int custom = m_dateFormat->count() - 1;
    const bool preset = m_dateFormat->findData(r.dateFormat) >= 0;
    // The flag matters while typing: a custom pattern that passes through "yyyy-MM-dd" equals a
    // listed format, and without the flag the picker would jump to it and hide the field being
    // typed in. A pattern that matches no entry, for instance from a preset, selects the custom
    // entry even with the flag off.
    if (m_customDate || !preset) {
        const QSignalBlocker block(m_dateFormat);
        m_dateFormat->setCurrentIndex(custom);
    }
    setText(m_datePattern, r.dateFormat);
    // The pattern field and its note need both conditions: names taken from the date, and the
    // custom entry selected. With a listed format the note is still computed but stays hidden.
    const bool showPattern = r.useDateName && m_dateFormat->currentIndex() == custom;
    m_datePatternRow.setVisible(showPattern);
    const auto [note, problem] = datePatternNote(r.dateFormat);
    m_dateExample->setText(note);
    m_dateExample->setProperty("problem", problem);
    m_dateExample->setStyleSheet(problem ? QStringLiteral("color: #d9363e;") : QString());
    m_dateExample->setVisible(showPattern);
    setChecked(m_fixDuplicatesByDate, r.fixDuplicates);
    setChecked(m_fixDuplicatesByNumber, r.fixDuplicates);
    // One box of the rule on screen at a time: the date card's while only dates name
    // the files, the numbering card's otherwise.
    m_fixDuplicatesByDate->setVisible(r.useDateName && !r.numbering);
    // isVisibleTo() asks whether the box would show once the panel does. isVisible() would be
    // false for as long as the panel itself is not on screen, and both boxes would then be
    // switched on.
    m_fixDuplicatesByNumber->setVisible(!m_fixDuplicatesByDate->isVisibleTo(this));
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
    buildMoreCase(card);

    RenameModel& model = m_model;
    connect(m_caseStyle, &QComboBox::activated, this, [&model, box = m_caseStyle](int i) {
        editRules(model, [&](RenameRules& r) { r.caseStyle = valueAt<CaseStyle>(box, i); });
    });
    connect(m_removeAccents, &QCheckBox::toggled, this,
            [&model](bool on) { editRules(model, [&](RenameRules& r) { r.removeAccents = on; }); });
    connect(m_spaces, &QComboBox::activated, this, [&model, box = m_spaces](int i) {
        editRules(model, [&](RenameRules& r) { r.spaces = valueAt<SpaceStyle>(box, i); });
    });
    connect(m_lowercaseExtension, &QCheckBox::toggled, this,
            [&model](bool on) { editRules(model, [&](RenameRules& r) { r.lowercaseExtension = on; }); });
}

// The order and the sub-folder setting are not part of the rule set, so these controls call the
// model directly instead of going through editRules(). Resetting is left to the model as well, and
// the controls follow through its signals.
void RulesPanel::buildOrderCard(QVBoxLayout* form)
{
    QWidget* card = section(form, L(QStringLiteral("Thứ tự file")));
    m_order = picker(QStringLiteral("orderPicker"));
    fillOptions<SortOrder>(m_order);
    row(card, L(QStringLiteral("Sắp xếp")), m_order);
    m_subFolders =
        toggle(QStringLiteral("subFoldersToggle"), L(QStringLiteral("Thêm cả file trong thư mục con")));
    addToCard(card, m_subFolders);
    m_reset = new QPushButton(L(QStringLiteral("Đặt lại các quy tắc")));
    m_reset->setObjectName(QStringLiteral("resetButton"));
    addToCard(card, m_reset);

    RenameModel& model = m_model;
    connect(m_order, &QComboBox::activated, this,
            [&model, box = m_order](int i) { model.setOrder(valueAt<SortOrder>(box, i)); });
    connect(m_reset, &QPushButton::clicked, this, [&model] { model.resetRules(); });
    connect(m_subFolders, &QCheckBox::toggled, this, [&model](bool on) { model.setIncludesSubFolders(on); });
}

void RulesPanel::sync()
{
    // Set while the model's values are written into the controls, so that guarded text handlers
    // ignore those writes. The earlier value comes back on leaving, so a sync running inside
    // another one does not clear the flag too soon.
    const QScopedValueRollback mirroring(m_mirroring, true);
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
    syncMoreFind(r);
}

void RulesPanel::syncAddedTextCard(const RenameRules& r)
{
    setText(m_prefix, r.prefix);
    setText(m_suffix, r.suffix);
    syncMoreAddedText(r);
}

// Conditional rows are absent, not disabled, while their condition does not hold.
void RulesPanel::syncDateCard(const RenameRules& r)
{
    // The order counts: select() may leave the picker empty for an unlisted pattern, and
    // syncPhotoRules() then moves it to the custom entry and decides on the rows that depend on
    // it.
    setChecked(m_useDate, r.useDateName);
    select(m_dateFormat, r.dateFormat);
    m_dateFormatRow.setVisible(r.useDateName);
    syncPhotoRules(r);
}

void RulesPanel::syncNumberingCard(const RenameRules& r)
{
    setChecked(m_numbering, r.numbering);
    select(m_position, valueData(r.numberPosition));
    {
        const QSignalBlocker block(m_start);
        // The clamp affects only what the box shows. A stored start of 120000 appears as 99999,
        // and because signals are blocked the rule keeps 120000 until the user changes the box.
        m_start->setValue(static_cast<int>(std::clamp<qint64>(r.numberStart, 0, 99999)));
    }
    const QString startText = L(QStringLiteral("Bắt đầu từ %d"), {r.numberStart});
    // The label keeps its Alt letter while its number changes.
    m_startLabel->setText(Mnemonics::remark(startText, m_startLabel->text()));
    // The spin box gets the text without the Alt marking, so a screen reader hears the plain words
    // with the current number.
    m_start->setAccessibleName(startText);
    select(m_digits, r.numberDigits);
    select(m_separator, r.numberSeparator);
    m_positionRow.setVisible(r.numbering);
    m_startRow.setVisible(r.numbering);
    m_digitsRow.setVisible(r.numbering);
    // The separator joins the number to the name, so its row also disappears when the number takes
    // the name's place.
    m_separatorRow.setVisible(r.numbering && r.numberPosition != NumberPosition::replace);
    syncMoreNumbering(r);
}

void RulesPanel::syncCaseCard(const RenameRules& r)
{
    select(m_caseStyle, valueData(r.caseStyle));
    setChecked(m_removeAccents, r.removeAccents);
    select(m_spaces, valueData(r.spaces));
    setChecked(m_lowercaseExtension, r.lowercaseExtension);
    syncMoreCase(r);
}

// Takes no rules because both values come from the model itself.
void RulesPanel::syncOrderCard()
{
    select(m_order, valueData(m_model.order()));
    setChecked(m_subFolders, m_model.includesSubFolders());
}

// ---- The rules beyond the plain ones, each card's behind its own "More" ----

namespace
{

// The rows a disclosure shows, kept on the button itself.
const char* const kRowsProperty = "disclosedRows";

// Brings the check mark, the arrow and the visibility of the rows to one state. The signals are
// blocked because the button's toggled handler calls this function. Before disclose() has stored a
// list, the property yields an empty one and only the button changes.
void setDisclosed(QToolButton* button, bool open)
{
    const QSignalBlocker block(button);
    button->setChecked(open);
    button->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    const auto rows = button->property(kRowsProperty).value<QList<QWidget*>>();
    for (QWidget* w : rows)
        w->setVisible(open);
}

// Called once the rows exist, and starts them closed. Both label and control of a row belong in
// the list, since each widget in it is shown or hidden by itself.
void disclose(QToolButton* button, const QList<QWidget*>& rows)
{
    button->setProperty(kRowsProperty, QVariant::fromValue(rows));
    setDisclosed(button, false);
}

// Index 1 is the "from the end" entry, in the order positionControl() adds them: an offset of 3
// with that entry selected gives {3, true}.
TextPosition positionOf(const QSpinBox* offset, const QComboBox* from)
{
    return {offset->value(), from->currentIndex() == 1};
}

// Both boxes are blocked, so that showing a position does not write it back halfway, with the new
// offset but the old direction. An offset above the box's maximum of 999 is shown as 999.
void showPosition(QSpinBox* offset, QComboBox* from, const TextPosition& at)
{
    const QSignalBlocker blockOffset(offset);
    const QSignalBlocker blockFrom(from);
    offset->setValue(int(std::clamp<qint64>(at.offset, 0, offset->maximum())));
    from->setCurrentIndex(at.fromEnd ? 1 : 0);
}

} // namespace

// Adds only the button. The caller builds the rows below it and then passes them to disclose().
// Whether the group is open is kept by the button and not in the rules.
QToolButton* RulesPanel::moreButton(QWidget* card, const QString& name)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(L(QStringLiteral("Thêm tuỳ chọn")));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setCheckable(true);
    addToCard(card, button);
    connect(button, &QToolButton::toggled, this, [button](bool open) { setDisclosed(button, open); });
    // Lets eventFilter() see the button's Alt key before the button handles it.
    button->installEventFilter(this);
    return button;
}

// Builds the offset and its direction as one control, so that row() can treat them as a single
// widget, and hands both parts back through the reference parameters. The container itself takes
// no focus, which is why eventFilter() looks further along the focus chain for it.
QWidget* RulesPanel::positionControl(const QString& name, QSpinBox*& offset, QComboBox*& from)
{
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    offset = new QSpinBox;
    offset->setObjectName(name + QStringLiteral("Offset"));
    offset->setRange(0, 999);
    offset->setAlignment(Qt::AlignRight);
    from = picker(name + QStringLiteral("From"));
    from->addItem(L(QStringLiteral("từ đầu")));
    from->addItem(L(QStringLiteral("từ cuối")));
    h->addWidget(offset);
    h->addWidget(from, 1);
    return box;
}

// The key of an open "More" leads into its rows, which have none of their own; a
// closed one opens.
bool RulesPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Only the shortcut of an open group is taken over. Everything else goes on to the base class,
    // including the shortcut of a closed group, which the button then handles itself.
    auto* button = qobject_cast<QToolButton*>(watched);
    if (event->type() != QEvent::Shortcut || !button || !button->isChecked())
        return QScrollArea::eventFilter(watched, event);
    for (QWidget* w : button->property(kRowsProperty).value<QList<QWidget*>>()) {
        // A container such as the one from positionControl() accepts no focus, so the next widget
        // in the focus chain stands in for it. Labels and hidden rows are passed over, and the
        // first row left gets the focus and is scrolled into view.
        QWidget* target = w->focusPolicy() != Qt::NoFocus ? w : w->nextInFocusChain();
        if (w->isVisible() && !qobject_cast<QLabel*>(w) && target) {
            target->setFocus(Qt::ShortcutFocusReason);
            ensureWidgetVisible(target);
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void RulesPanel::buildMoreFind(QWidget* card)
{
    m_regex = toggle(QStringLiteral("regexToggle"), L(QStringLiteral("Biểu thức chính quy")));
    addToCard(card, m_regex);
    m_findProblem = new QLabel;
    m_findProblem->setObjectName(QStringLiteral("findProblemLabel"));
    m_findProblem->setWordWrap(true);
    // The label draws its text with one palette role, and only that role is given the red below.
    // The other roles stay as they were in the palette.
    m_findProblem->setForegroundRole(QPalette::BrightText);
    {
        QPalette p = m_findProblem->palette();
        p.setColor(QPalette::BrightText, QColor(0xC0, 0x1C, 0x28));
        m_findProblem->setPalette(p);
    }
    {
        // Under the find field's card rows, where the eye is while typing the pattern.
        auto* grid = static_cast<QGridLayout*>(card->layout());
        m_findProblem->setParent(card);
        // Put into the grid directly instead of through addToCard(), because a message should get
        // no Alt letter.
        grid->addWidget(m_findProblem, grid->rowCount(), 0, 1, 2);
    }
    m_moreFind = moreButton(card, QStringLiteral("moreFindButton"));
    m_scope = picker(QStringLiteral("findScopePicker"));
    // The entries must follow allCases, because the handler below uses the chosen index to look
    // the scope up there.
    for (FindScope scope : Option<FindScope>::allCases)
        m_scope->addItem(title(scope), valueData(scope));
    m_scopeRow = row(card, L(QStringLiteral("Tìm trong")), m_scope, Reach::inGroup);
    disclose(m_moreFind, {m_scopeRow.label, m_scopeRow.control});

    RenameModel& model = m_model;
    connect(m_regex, &QCheckBox::toggled, this,
            [&model](bool on) { editRules(model, [&](RenameRules& r) { r.useRegex = on; }); });
    connect(m_scope, &QComboBox::activated, this, [&model](int i) {
        editRules(model, [&](RenameRules& r) { r.findScope = Option<FindScope>::allCases[size_t(i)]; });
    });
}

// Holds two rules in one group: inserting text at a position, and deleting a number of characters
// from a position. The rows are built in reading order and then handed to the button together.
void RulesPanel::buildMoreAddedText(QWidget* card)
{
    m_moreAddedText = moreButton(card, QStringLiteral("moreAddedTextButton"));
    m_insert = textField(QStringLiteral("insertField"));
    m_insertRow = row(card, L(QStringLiteral("Chèn chữ")), m_insert, Reach::inGroup);
    m_insertAtRow =
        row(card, L(QStringLiteral("Ở vị trí")),
            positionControl(QStringLiteral("insertAt"), m_insertAt, m_insertFrom), Reach::inGroup);
    m_deleteCount = new QSpinBox;
    m_deleteCount->setObjectName(QStringLiteral("deleteCountStepper"));
    m_deleteCount->setRange(0, 9999);
    m_deleteCount->setAlignment(Qt::AlignRight);
    m_deleteRow = row(card, L(QStringLiteral("Xoá số ký tự")), m_deleteCount, Reach::inGroup);
    m_deleteAtRow =
        row(card, L(QStringLiteral("Từ vị trí")),
            positionControl(QStringLiteral("deleteAt"), m_deleteAt, m_deleteFrom), Reach::inGroup);
    disclose(m_moreAddedText,
             {m_insertRow.label, m_insertRow.control, m_insertAtRow.label, m_insertAtRow.control,
              m_deleteRow.label, m_deleteRow.control, m_deleteAtRow.label, m_deleteAtRow.control});

    RenameModel& model = m_model;
    connect(m_insert, &QLineEdit::textChanged, this,
            [&model](const QString& t) { editRules(model, [&](RenameRules& r) { r.insertText = t; }); });
    // Offset and direction form one value in the rules, so a change of either box reads both and
    // writes the pair. The deletion position below works the same way.
    auto insertAt = [this, &model] {
        const TextPosition at = positionOf(m_insertAt, m_insertFrom);
        editRules(model, [&](RenameRules& r) { r.insertAt = at; });
    };
    connect(m_insertAt, &QSpinBox::valueChanged, this, insertAt);
    connect(m_insertFrom, &QComboBox::activated, this, insertAt);
    connect(m_deleteCount, &QSpinBox::valueChanged, this,
            [&model](int n) { editRules(model, [&](RenameRules& r) { r.deleteCount = n; }); });
    auto deleteAt = [this, &model] {
        const TextPosition at = positionOf(m_deleteAt, m_deleteFrom);
        editRules(model, [&](RenameRules& r) { r.deleteAt = at; });
    };
    connect(m_deleteAt, &QSpinBox::valueChanged, this, deleteAt);
    connect(m_deleteFrom, &QComboBox::activated, this, deleteAt);
}

void RulesPanel::buildMoreNumbering(QWidget* card)
{
    m_step = new QSpinBox;
    m_step->setObjectName(QStringLiteral("numberStepStepper"));
    // Negative steps are allowed, so the numbers can run downwards. syncMoreNumbering() takes its
    // limits from the box, so a new range needs no change there.
    m_step->setRange(-9999, 9999);
    m_step->setAlignment(Qt::AlignRight);
    // The last row of the numbering group, reached by Tab from the rows above it.
    m_stepRow = row(card, L(QStringLiteral("Bước nhảy")), m_step, Reach::inGroup);
    m_perFolder =
        toggle(QStringLiteral("numberPerFolderToggle"), L(QStringLiteral("Đánh số lại trong mỗi thư mục")));
    addToCard(card, m_perFolder);

    RenameModel& model = m_model;
    connect(m_step, &QSpinBox::valueChanged, this,
            [&model](int n) { editRules(model, [&](RenameRules& r) { r.numberStep = n; }); });
    connect(m_perFolder, &QCheckBox::toggled, this,
            [&model](bool on) { editRules(model, [&](RenameRules& r) { r.numberPerFolder = on; }); });
}

// The extension rules are a text row and a check box across the card. The list for the button
// therefore has three widgets: the row's label, its field and the box.
void RulesPanel::buildMoreCase(QWidget* card)
{
    m_moreCase = moreButton(card, QStringLiteral("moreCaseButton"));
    m_newExtension = textField(QStringLiteral("newExtensionField"));
    m_newExtension->setPlaceholderText(L(QStringLiteral("giữ nguyên")));
    m_extensionRow = row(card, L(QStringLiteral("Đuôi mới")), m_newExtension, Reach::inGroup);
    m_removeExtension = toggle(QStringLiteral("removeExtensionToggle"), L(QStringLiteral("Bỏ đuôi file")));
    addToCard(card, m_removeExtension);
    disclose(m_moreCase, {m_extensionRow.label, m_extensionRow.control, m_removeExtension});

    RenameModel& model = m_model;
    connect(m_newExtension, &QLineEdit::textChanged, this,
            [&model](const QString& t) { editRules(model, [&](RenameRules& r) { r.newExtension = t; }); });
    connect(m_removeExtension, &QCheckBox::toggled, this,
            [&model](bool on) { editRules(model, [&](RenameRules& r) { r.removeExtension = on; }); });
}

void RulesPanel::syncMoreFind(const RenameRules& r)
{
    setChecked(m_regex, r.useRegex);
    // The rules are checked again on every sync, so the message appears and goes away as the
    // pattern is edited. With no problem the label is hidden and takes no room in the card.
    const std::optional<RenameEngine::RulesProblem> problem = RenameEngine::checkRules(r);
    m_findProblem->setText(problem ? RenameEngine::text(*problem) : QString());
    m_findProblem->setVisible(problem.has_value());
    select(m_scope, valueData(r.findScope));
    // Opens the group when its rule is not at the default, so that a preset cannot set a rule the
    // user does not see. It does not close the group again, which would take the rows away from
    // someone who had opened them.
    if (r.findScope != RenameRules().findScope)
        setDisclosed(m_moreFind, true);
}

void RulesPanel::syncMoreAddedText(const RenameRules& r)
{
    setText(m_insert, r.insertText);
    showPosition(m_insertAt, m_insertFrom, r.insertAt);
    {
        const QSignalBlocker block(m_deleteCount);
        // As with the start number, the clamp is for display: a stored count above 9999 shows as
        // 9999, and the blocked signal keeps it from being written back.
        m_deleteCount->setValue(int(std::clamp<qint64>(r.deleteCount, 0, m_deleteCount->maximum())));
    }
    showPosition(m_deleteAt, m_deleteFrom, r.deleteAt);
    const RenameRules defaults;
    // One value off its default is enough: a delete count of 2 opens the group even with no text
    // to insert and both positions untouched. The defaults come from a fresh RenameRules, so they
    // need no second copy here.
    if (!r.insertText.isEmpty() || r.deleteCount != defaults.deleteCount ||
        !(r.insertAt == defaults.insertAt) || !(r.deleteAt == defaults.deleteAt))
        setDisclosed(m_moreAddedText, true);
}

void RulesPanel::syncMoreNumbering(const RenameRules& r)
{
    {
        const QSignalBlocker block(m_step);
        m_step->setValue(int(std::clamp<qint64>(r.numberStep, m_step->minimum(), m_step->maximum())));
    }
    setChecked(m_perFolder, r.numberPerFolder);
    // These two follow the numbering switch and have no "More" button. The folder box spans the
    // card without a label of its own, so it is hidden directly and not as a row.
    m_stepRow.setVisible(r.numbering);
    m_perFolder->setVisible(r.numbering);
}

void RulesPanel::syncMoreCase(const RenameRules& r)
{
    setText(m_newExtension, r.newExtension);
    setChecked(m_removeExtension, r.removeExtension);
    // Removing the extension leaves no use for a new one. The field is disabled but keeps its
    // text, so the extension typed earlier is there again when the box is unticked.
    m_newExtension->setEnabled(!r.removeExtension);
    if (!r.newExtension.isEmpty() || r.removeExtension)
        setDisclosed(m_moreCase, true);
}
