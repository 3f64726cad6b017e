// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

namespace TestSupport
{

// The folder of fixtures committed with the tests (tests/fixtures).
QString fixturesDir();

// Folder of the build's executables (nomira, nomira-cli, the test programs).
QString binDir();

// Writes bytes to a file, creating its folder; fails the running test when it cannot.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// Bytes this thread has read through system calls so far (Linux); -1 where unknown.
qint64 bytesReadByThisThread();

// Sets a folder's times an hour back, as if its entries had last changed then: a
// listing of it may then be kept (a folder changed just now never has one kept).
// Fails the running test when it cannot. Not on Windows.
void ageFolder(const QString& path);

} // namespace TestSupport

// Readable gtest failures for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[';
    for (const QString& text : list)
        *os << '"' << text.toStdString() << "\" ";
    *os << ']';
}
