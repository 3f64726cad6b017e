// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>

// The file manager's name comparison: letter case ignored, accents respected, runs of
// digits compared by value ("img2" before "img10"), by the rules of the user's
// locale. Names that compare equal ("img01", "img1", "IMG1") need a stable sort.
//
// For sorting many names, take each name's sort key once and compare the keys as
// bytes: the keys order exactly as compare() does. Not thread-safe: one per thread.
class NameCollator
{
public:
    NameCollator();                                   // the user's locale, from the environment
    explicit NameCollator(const QString& localeName); // "vi_VN", "en_US", "" for root
    ~NameCollator();
    NameCollator(const NameCollator&) = delete;
    NameCollator& operator=(const NameCollator&) = delete;

    int compare(QStringView a, QStringView b) const; // <0, 0, >0
    QByteArray sortKey(QStringView text) const;
    // The key appended to `out`, ending in a zero byte; returns its length.
    qsizetype appendSortKey(QStringView text, QByteArray& out) const;

    // The locale name the user's settings give ("" when they name none or "C").
    static QString userLocaleName();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
