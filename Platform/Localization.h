// User-visible texts go through Qt's translation with the English text as
// the key; the table name becomes the translation context.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace platform {

inline QString localized(const char* text, const char* table = "Localizable")
{
    return QCoreApplication::translate(table, text);
}

inline QString localized(const QString& text, const char* table = "Localizable")
{
    return QCoreApplication::translate(table, text.toUtf8().constData());
}

} // namespace platform
