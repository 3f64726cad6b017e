#include "core/RenameRules.h"

#include "language/Lang.h"
#include "platform/Text.h"

QString rawValue(CaseStyle v)
{
    switch (v) {
    case CaseStyle::keep: return TR_KEY("Giữ nguyên");
    case CaseStyle::lower: return TR_KEY("chữ thường");
    case CaseStyle::upper: return TR_KEY("CHỮ HOA");
    case CaseStyle::title: return TR_KEY("Viết Hoa Mỗi Từ");
    }
    return {};
}

QString rawValue(SpaceStyle v)
{
    switch (v) {
    case SpaceStyle::keep: return TR_KEY("Giữ khoảng trắng");
    case SpaceStyle::dash: return TR_KEY("Đổi thành -");
    case SpaceStyle::underscore: return TR_KEY("Đổi thành _");
    }
    return {};
}

QString rawValue(NumberPosition v)
{
    switch (v) {
    case NumberPosition::after: return TR_KEY("Sau tên");
    case NumberPosition::before: return TR_KEY("Trước tên");
    case NumberPosition::replace: return TR_KEY("Thay cả tên");
    }
    return {};
}

QString rawValue(SortOrder v)
{
    switch (v) {
    case SortOrder::added: return TR_KEY("Thứ tự thêm vào");
    case SortOrder::name: return TR_KEY("Theo tên");
    case SortOrder::date: return TR_KEY("Theo ngày chụp / tạo");
    }
    return {};
}

template <typename E>
QString title(E value)
{
    return L(rawValue(value));
}
template QString title(CaseStyle);
template QString title(SpaceStyle);
template QString title(NumberPosition);
template QString title(SortOrder);

bool operator==(const RenameRules& a, const RenameRules& b)
{
    auto same = [](const QString& x, const QString& y) { return Text::canonicallyEqual(x, y); };
    return same(a.find, b.find) && same(a.replace, b.replace) && a.matchCase == b.matchCase
        && same(a.prefix, b.prefix) && same(a.suffix, b.suffix) && a.useDateName == b.useDateName
        && same(a.dateFormat, b.dateFormat) && a.numbering == b.numbering
        && a.numberPosition == b.numberPosition && a.numberStart == b.numberStart
        && a.numberDigits == b.numberDigits && same(a.numberSeparator, b.numberSeparator)
        && a.caseStyle == b.caseStyle && a.removeAccents == b.removeAccents && a.spaces == b.spaces
        && a.lowercaseExtension == b.lowercaseExtension;
}
