// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/RenameRules.h"

#include "language/Lang.h"
#include "platform/Text.h"

#include <type_traits>

QLatin1StringView optionId(CaseStyle v)
{
    switch (v) {
    case CaseStyle::keep:
        return QLatin1StringView("keep");
    case CaseStyle::lower:
        return QLatin1StringView("lower");
    case CaseStyle::upper:
        return QLatin1StringView("upper");
    case CaseStyle::title:
        return QLatin1StringView("title");
    }
    return {};
}

QLatin1StringView optionId(SpaceStyle v)
{
    switch (v) {
    case SpaceStyle::keep:
        return QLatin1StringView("keep");
    case SpaceStyle::dash:
        return QLatin1StringView("dash");
    case SpaceStyle::underscore:
        return QLatin1StringView("underscore");
    }
    return {};
}

QLatin1StringView optionId(NumberPosition v)
{
    switch (v) {
    case NumberPosition::after:
        return QLatin1StringView("after");
    case NumberPosition::before:
        return QLatin1StringView("before");
    case NumberPosition::replace:
        return QLatin1StringView("replace");
    }
    return {};
}

QLatin1StringView optionId(SortOrder v)
{
    switch (v) {
    case SortOrder::added:
        return QLatin1StringView("added");
    case SortOrder::name:
        return QLatin1StringView("name");
    case SortOrder::date:
        return QLatin1StringView("date");
    }
    return {};
}

QString optionLabel(CaseStyle v)
{
    switch (v) {
    case CaseStyle::keep:
        return TR_KEY("Giữ nguyên");
    case CaseStyle::lower:
        return TR_KEY("chữ thường");
    case CaseStyle::upper:
        return TR_KEY("CHỮ HOA");
    case CaseStyle::title:
        return TR_KEY("Viết Hoa Mỗi Từ");
    }
    return {};
}

QString optionLabel(SpaceStyle v)
{
    switch (v) {
    case SpaceStyle::keep:
        return TR_KEY("Giữ khoảng trắng");
    case SpaceStyle::dash:
        return TR_KEY("Đổi thành -");
    case SpaceStyle::underscore:
        return TR_KEY("Đổi thành _");
    }
    return {};
}

QString optionLabel(NumberPosition v)
{
    switch (v) {
    case NumberPosition::after:
        return TR_KEY("Sau tên");
    case NumberPosition::before:
        return TR_KEY("Trước tên");
    case NumberPosition::replace:
        return TR_KEY("Thay cả tên");
    }
    return {};
}

QString optionLabel(SortOrder v)
{
    switch (v) {
    case SortOrder::added:
        return TR_KEY("Thứ tự thêm vào");
    case SortOrder::name:
        return TR_KEY("Theo tên");
    case SortOrder::date:
        return TR_KEY("Theo ngày chụp / tạo");
    }
    return {};
}

QString optionLabel(FindScope v)
{
    switch (v) {
    case FindScope::name:
        return TR_KEY("Tên");
    case FindScope::extension:
        return TR_KEY("Đuôi file");
    case FindScope::both:
        return TR_KEY("Cả tên và đuôi");
    }
    return {};
}

QLatin1StringView optionId(FindScope v)
{
    switch (v) {
    case FindScope::name:
        return QLatin1StringView("name");
    case FindScope::extension:
        return QLatin1StringView("extension");
    case FindScope::both:
        return QLatin1StringView("both");
    }
    return {};
}

template <typename E> QString title(E value)
{
    return L(optionLabel(value));
}
template QString title(CaseStyle);
template QString title(SpaceStyle);
template QString title(NumberPosition);
template QString title(SortOrder);
template QString title(FindScope);

bool operator==(const RenameRules& a, const RenameRules& b)
{
    bool equal = true;
    forEachRuleField([&](const auto& field) {
        if (!equal)
            return;
        const auto& x = a.*field.member;
        const auto& y = b.*field.member;
        if constexpr (std::is_same_v<typename std::decay_t<decltype(field)>::Type, QString>) {
            if (field.compare == FieldCompare::canonical) {
                equal = Text::canonicallyEqual(x, y);
                return;
            }
        }
        equal = x == y;
    });
    return equal;
}

bool identical(const RenameRules& a, const RenameRules& b)
{
    bool same = true;
    forEachRuleField([&](const auto& field) { same = same && a.*field.member == b.*field.member; });
    return same;
}
