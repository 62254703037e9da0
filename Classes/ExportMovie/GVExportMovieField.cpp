#include "Classes/ExportMovie/GVExportMovieField.h"

#include "Classes/ExportMovie/ANExportSettingsPanel.h"

#include <cmath>

GVExportMovieField::GVExportMovieField(int tag, ANExportSettingsPanel* manager, QWidget* parent)
    : QLineEdit(parent), mTag(tag), exportManagerObj(manager)
{
    // Only what the user types: values the panel sets do not echo back.
    connect(this, &QLineEdit::textEdited, this, [this] { textDidChange(); });
}

int GVExportMovieField::intValue() const
{
    bool ok = false;
    const double v = text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return 0;
    // Beyond int, the checks refuse it as too large (or below 0).
    return v > 2147483647.0 ? 2147483647 : v < -2147483648.0 ? -2147483647 - 1 : int(v);
}

void GVExportMovieField::textDidChange()
{
    if (!exportManagerObj)
        return;
    switch (mTag) {
    case 0:
    case 1: exportManagerObj->ExportMovieSetFrameSizeValueFromField(this); break;
    case 2:
    case 3: exportManagerObj->ExportMovieSetDurationLabel(); break;
    case 100:
    case 101: exportManagerObj->ExportPictureSetFrameSizeValueFromField(this); break;
    case 102:
    case 103: exportManagerObj->ExportPictureSetTotFramesField(); break;
    default: break;
    }
}
