// The inspector's side of the code declarations: a row of a code is
// captioned with the title the code's declaration gives it.
#pragma once

#include "Classes/Document/ANParameterCodes.h"
#include "Platform/Localization.h"

#include <QString>

namespace inspectorcodes {

// Codes only the inspector's own controls carry.
enum : int {
    // The text editor's stroke width: written to the editor, no sprite.
    kTextStrokeWidth = 120001,
};

// The localised title of the code, empty when nothing declares one.
inline QString caption(int code)
{
    const CastKeyInfo* info = paramcode::Declaration(code);
    return info && info->title ? platform::localized(info->title) : QString();
}

// The caption of a channel row 0-75: the channel's localised name.
QString channelCaption(int channel);

} // namespace inspectorcodes
