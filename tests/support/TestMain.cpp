// SPDX-License-Identifier: GPL-3.0-or-later
// Shared main of the test programs: a Qt application object for event loops and
// signal spies, and Qt's test mode so that QStandardPaths and QSettings never touch
// the user's real folders.
#include <QCoreApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>
#ifdef NOMIRA_TEST_GUI
#include <QApplication>
#endif

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
#ifdef NOMIRA_TEST_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    QCoreApplication::setOrganizationName(QStringLiteral("NomiraTests"));
    QCoreApplication::setApplicationName(QStringLiteral("NomiraTests"));
    return RUN_ALL_TESTS();
}
