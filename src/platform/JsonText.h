#pragma once

#include <QByteArray>
#include <QString>

// Appends `text` as a JSON string (quoted, escaped, UTF-8). For documents written a
// line or an entry at a time, where building a QJsonDocument would cost more than the
// writing itself.
void appendJsonString(QByteArray& out, const QString& text);
