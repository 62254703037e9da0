// The export save panel, whose button reads "Export": it does not close
// while the accessory view holds values the export would refuse. Which check runs follows its title, as
// both export commands share the panel.
#pragma once

#include "Platform/UI/UiServices.h"
#include "Platform/Value.h"

class ANExportSettingsPanel;

class GVSavePanel : public platform::SavePanelDialog {
public:
    GVSavePanel(ANExportSettingsPanel* delegate, QWidget* parent = nullptr);
    ~GVSavePanel() override;

    const QString& mFileName() const { return m_mFileName; }
    void setMFileName(const QString& name) { m_mFileName = name; }
    // Keeps the panel's geometry under `name` in the preferences between
    // runs; restores it now.
    void setFrameAutosaveName(platform::Dict* prefs, const QString& name);
    void done(int result) override;

protected:
    // "Export Frame" asks ExportPictureCheckUserInput, "Export Movie"
    // ExportMovieCheckUserInput; a panel of any other title never accepts.
    bool shouldAccept(const QString& path) override;

private:
    ANExportSettingsPanel* mDelegate = nullptr;
    QString m_mFileName;
    platform::Dict* mPrefs = nullptr;
    QString mAutosaveName;
};
