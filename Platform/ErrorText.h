// Readers report why they failed through an optional text.
#pragma once

#include <QString>

namespace platform {

inline void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace platform
