/*
 * Lets the save dialog close with a path only after the delegate's check for the current title has
 * passed, and then records that path. The geometry is read from the preferences once and written
 * back on every close.
 */
#include "Classes/ExportMovie/GVSavePanel.h"

#include "Classes/ExportMovie/ANExportSettingsPanel.h"
#include "Platform/Localization.h"

GVSavePanel::GVSavePanel(ANExportSettingsPanel* delegate, QWidget* parent)
    : platform::SavePanelDialog(parent), mDelegate(delegate)
{
    setLabelText(QFileDialog::Accept, platform::localized("Export"));
}

GVSavePanel::~GVSavePanel() = default;

bool GVSavePanel::shouldAccept(const QString& path)
{
    const QString title = windowTitle();
    bool ok = false;
    // Titles are compared as localized text, so the window title must come from the same localized
    // keys.
    if (title == platform::localized("Export Frame"))
        ok = mDelegate && mDelegate->ExportPictureCheckUserInput();
    else if (title == platform::localized("Export Movie"))
        ok = mDelegate && mDelegate->ExportMovieCheckUserInput();
    if (ok)
        setMFileName(path);
    return ok;
}

void GVSavePanel::setFrameAutosaveName(platform::Dict* prefs, const QString& name)
{
    // Kept by pointer: done() writes into it later.
    mPrefs = prefs;
    mAutosaveName = name;
    if (!mPrefs || name.isEmpty())
        return;
    const platform::Value& stored = platform::dictGet(*mPrefs, name);
    if (stored.isData())
        restoreGeometry(stored.toData());
}

void GVSavePanel::done(int result)
{
    if (mPrefs && !mAutosaveName.isEmpty())
        (*mPrefs)[mAutosaveName] = saveGeometry();
    platform::SavePanelDialog::done(result);
}
