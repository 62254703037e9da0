// The inspector's side of the code declarations: a row of a code is
// captioned with the title the code's declaration gives it.
#pragma once

#include "Classes/Document/ANParameterCodes.h"
#include "Platform/Localization.h"

#include <QString>

namespace inspectorcodes {

// The localised title of the code, empty when nothing declares one.
inline QString caption(int code)
{
    const CastKeyInfo* info = paramcode::Declaration(code);
    return info && info->title ? platform::localized(info->title) : QString();
}

} // namespace inspectorcodes
