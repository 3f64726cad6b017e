#pragma once

#include <QString>

namespace TestSupport {

// The folder of fixtures committed with the tests (tests/fixtures).
QString fixturesDir();

// Folder of the build's executables (nomira, nomira-preview, the test programs).
QString binDir();

// Writes bytes to a file, creating its folder; fails the running test when it cannot.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

}  // namespace TestSupport
