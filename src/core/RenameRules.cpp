#include "core/RenameRules.h"

#include "language/Lang.h"

QString rawValue(CaseStyle v)
{
    switch (v) {
    case CaseStyle::keep: return QStringLiteral("Giữ nguyên");
    case CaseStyle::lower: return QStringLiteral("chữ thường");
    case CaseStyle::upper: return QStringLiteral("CHỮ HOA");
    case CaseStyle::title: return QStringLiteral("Viết Hoa Mỗi Từ");
    }
    return {};
}

QString rawValue(SpaceStyle v)
{
    switch (v) {
    case SpaceStyle::keep: return QStringLiteral("Giữ khoảng trắng");
    case SpaceStyle::dash: return QStringLiteral("Đổi thành -");
    case SpaceStyle::underscore: return QStringLiteral("Đổi thành _");
    }
    return {};
}

QString rawValue(NumberPosition v)
{
    switch (v) {
    case NumberPosition::after: return QStringLiteral("Sau tên");
    case NumberPosition::before: return QStringLiteral("Trước tên");
    case NumberPosition::replace: return QStringLiteral("Thay cả tên");
    }
    return {};
}

QString rawValue(SortOrder v)
{
    switch (v) {
    case SortOrder::added: return QStringLiteral("Thứ tự thêm vào");
    case SortOrder::name: return QStringLiteral("Theo tên");
    case SortOrder::date: return QStringLiteral("Theo ngày chụp / tạo");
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
