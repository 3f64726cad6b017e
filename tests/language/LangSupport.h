// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Bundle.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>

// A test bundle in a temporary folder, the application's settings in another, and the
// language variables of the environment under the test's control; all restored
// afterwards.
class LanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bundle.isValid());
        ASSERT_TRUE(m_settings.isValid());
        // Test programs run side by side and share the test settings folder: each
        // test gets settings of its own, in every format the platform may pick.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        ASSERT_TRUE(QSettings().fileName().startsWith(m_settings.path()));
        Bundle::setResourcesPathOverride(m_bundle.path());
        for (const char* name : kVariables) {
            m_savedEnvironment[name] =
                qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
            qunsetenv(name);
        }
        QSettings().clear();
        QSettings().sync();
    }

    void TearDown() override
    {
        Bundle::setResourcesPathOverride(QString());
        for (const auto& [name, value] : m_savedEnvironment) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
        QSettings().clear();
        QSettings().sync();
    }

    // Writes <bundle>/<code>.lproj/Localizable.strings.
    void writeTable(const QString& code, const QByteArray& bytes)
    {
        QDir().mkpath(m_bundle.path() + u'/' + code + QStringLiteral(".lproj"));
        QFile file(m_bundle.path() + u'/' + code + QStringLiteral(".lproj/Localizable.strings"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    static void setSystemLanguage(const char* value) { qputenv("LANGUAGE", value); }

    static constexpr const char* kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    QTemporaryDir m_bundle;
    QTemporaryDir m_settings;
    std::map<std::string, std::optional<QByteArray>> m_savedEnvironment;
};
