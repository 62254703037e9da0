// The preferences controller: owns the one preferences dictionary of the
// process, reads it at launch filling every missing or unusable entry with
// its default, writes it back on request, applies the Preferences window's
// OK and Cancel, and brings media files chosen by the user into the
// document folder (GetFinalPathName).
//
// Other controllers read and write their own keys straight in mPrefDict().
#pragma once

#include "Classes/Document/ANMenuTags.h"
#include "Platform/Value.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ANDocumentHost;
class ANInspectorSink;
class GVDownload;
class GVUtilities;
class ANCurveEditorSink;
class QObject;

// Colour of selected objects (red, green, blue, alpha).
extern float gSelectionColor[4];
// Line width of wireframe drawing.
extern float gWireframeLineWidth;

class GVPreferences {
public:
    static constexpr int kPreferencesVersion = 190000;
    static const QString kTopKey; // "AnimoraPreferences"

    // Menu items this controller serves (Preferences..., Quit); disabled
    // while an export runs.
    enum { kMenuItemPreferences = ANMenuTags::kTagPreferences, kMenuItemQuit = ANMenuTags::kTagQuit };

    GVPreferences();
    explicit GVPreferences(ANDocumentHost* mainObj);
    ~GVPreferences();
    GVPreferences(const GVPreferences&) = delete;
    GVPreferences& operator=(const GVPreferences&) = delete;

    ANDocumentHost* mMainObj() const { return m_mMainObj; }
    ANInspectorSink* mInspectorObj() const { return m_mInspectorObj; }
    GVUtilities* mGVUtilObj() const { return m_mGVUtilObj; }
    ANCurveEditorSink* mBeziersObj() const { return m_mBeziersObj; }
    // The version an update download is pending for (empty: none).
    const QString& mLatestVersionStringToDownload() const { return m_mLatestVersionStringToDownload; }

    // The dictionary itself; callers change it in place.
    platform::Dict& mPrefDict() { return m_mPrefDict; }
    const platform::Dict& mPrefDict() const { return m_mPrefDict; }

    // Launch: takes the other controllers from the main object, reads the
    // preferences, then the update check.
    void InitVariables();
    // The player's settings when it has them, else the preferences file.
    void ReadPreferences();
    // Player flavour only: the "prefDict" entry of the player settings in
    // force ("PlayerDict.plist" of the bundle, or of the made player it
    // was handed) becomes the dictionary. Nothing in the editor.
    void ReadPreferencesPlayer();
    // Reads the preferences file (unless Option is held) and fills defaults.
    void ReadPreferencesAnimora();
    // Gathers the window state and writes the file atomically, keeping the
    // file's other top-level entries. The player never writes; answers
    // whether the file was written.
    bool SavePreferences();
    // ---- the update check (GVPreferencesUpdates.cpp)
    // Runs the check when "updatesFrequency" says one is due since
    // "updatesLastCheckDate"; answers whether it started one.
    bool VerifyIsTimeToCheckForUpdates();
    // Asks the update list (asynchronously, 10 s at most). Requested: every
    // outcome is told; else only a newer version is.
    void CheckForUpdates(bool requested);
    bool updateCheckRunning() const;
    // The interval of a frequency tag in days (0: never).
    static int UpdateIntervalDays(int tag);
    // The list's address with the query (no personal data is sent).
    QString UpdateQuery() const;
    // The list's address: a build setting (https), empty for none: then no
    // check ever runs. Tests give a local one.
    void setUpdateListAddress(const QString& address) { mUpdateListAddress = address; }
    const QString& updateListAddress() const { return mUpdateListAddress; }
    // Where "now" comes from (tests hold the clock).
    void setClock(std::function<QDateTime()> now) { mNow = std::move(now); }
    // The installer's file name from the end of its address, safe to put
    // in a folder: decoded, never empty, hidden or a path.
    static QString InstallerFileName(const QString& address);
    // The pending update download, and its Cancel.
    GVDownload* mDownloadManager() const { return mDownload.get(); }
    void CancelDownload();
    // The download's progress window, made by the Preferences window: the
    // start shows it with the text and the bar's total, each piece updates
    // them, the end closes it. Unset: nothing is shown.
    struct DownloadWindowHandlers {
        std::function<void(const QString& text, qint64 totalBytes)> open;
        std::function<void(const QString& text, qint64 receivedBytes)> update;
        std::function<void()> close;
    };
    void setDownloadWindowHandlers(DownloadWindowHandlers handlers) { mDownloadWindow = std::move(handlers); }
    // The downloader's three callbacks (dictionaries as GVDownload sends
    // them). Nothing is shown for a start without "totalBytes".
    void OpenDownloadProgressWindow(const platform::Dict& start);
    void UpdateDownloadProgressWindow(const platform::Dict& progress);
    void CloseProgressWindow(const platform::Dict& end);
    // "Download version 2.0: 3 of 10 KB".
    QString DownloadProgressText(qint64 receivedBytes, qint64 totalBytes) const;
    // Where the installer goes (the Desktop unless set).
    void setDownloadFolder(const QString& folder) { mDownloadFolder = folder; }

    // The fourteen metadata strings, "authors" the user's full name.
    static platform::Dict GetDefaultMetadata();

    // The name under which the document refers to a media file: the file is
    // copied into the document folder unless it is there already (same name
    // and same bytes). A null string after an alert (or for an empty path);
    // the path unchanged when "importFileMode" is not 0 or there is no
    // document folder.
    QString GetFinalPathName(const QString& path);

    // Menu validation: items 1002 and 1003 are disabled while an export runs.
    bool ValidateMenuItemTag(int tag) const;
    // The same for a menu item (its tag, Platform/Tags.h); false for none.
    bool validateMenuItem(const QObject* item) const;

    // ----- The Preferences window, as plain operations on control values.
    struct WindowValues {
        bool scrollSpriteDuringPlayback = false;
        int spritesRulerUnits = 0; // 0 ticks, 1 seconds
        QColor selectionColor;      // read when opening; OK takes gSelectionColor
        double wireframeLineWidth = 0.5;
        bool expSave2DTextAsImage = false;
        bool expSaveQuickLookPreview = true;
        bool metadataOn = false;
        int updatesFrequency = 0;
    };
    // The tab to select: the stored index, lowered to the last tab.
    int SelectedTabIndex(int tabCount) const;
    // What the controls show when the window opens.
    WindowValues GetWindowValues() const;
    // "updatesLastCheckDate" as month/day/year, empty without a date.
    QString UpdatesLastCheckDateString() const;
    // Live previews while the window is open.
    void ChooseSelectionColor(const QColor& color);
    void ChooseWireframeLineWidth(double value);
    // OK (tag 1) stores the controls; any other tag puts the two live
    // values back. Both post "PreferencesChanged". The file is written only
    // by the next SavePreferences. Nothing in the player.
    void PreferencesApply(int tag, const WindowValues& values);
    // The menu and button forms. With a window registered they go to it
    // (it reads its controls and closes). Without one, opening does
    // nothing and applying takes the controls as the dictionary holds them
    // with the live previews (selection colour, line width) on top. The
    // sender's tag picks OK (1) or Cancel (anything else, also no sender).
    void OpenPreferencesWindow(QObject* sender = nullptr);
    void PreferencesApply(QObject* sender = nullptr);
    // The window registers here when it is made.
    struct WindowHandlers {
        std::function<void(QObject* sender)> open;
        std::function<void(QObject* sender)> apply;
    };
    void setWindowHandlers(WindowHandlers handlers) { mWindowHandlers = std::move(handlers); }

    // ----- Seams for the parts that are filled in by other controllers.

    // What GetFinalPathName needs of the document. Unset members act as a
    // document without folder, lists and textures. The two list adders add
    // a name only when it is not listed yet.
    struct DocumentHooks {
        std::function<QString()> documentFolder;
        std::function<void(const QString& name)> addMediaFileImportedByAnimora;
        std::function<void(const QString& name)> addMediaFileImportedManuallyByAnimora;
        // Called with the full path of the file that was replaced or added.
        std::function<bool(const QString& path)> isImageFileInUse;
        std::function<void(const QString& path)> reloadTexture;
    };
    // Members left unset are taken from the main object's document (its
    // folder, its two import lists, its image registry) when there is one.
    void setDocumentHooks(DocumentHooks hooks) { mDocumentHooks = std::move(hooks); }
    const DocumentHooks& documentHooks() const { return mDocumentHooks; }

    // Saving gathers window and view state (tab indexes, window visibility,
    // split sizes, curve-editor colours, antialiasing, media browser,
    // layouts, stage size, backdrop colour, text-editor transparency) from
    // controllers that register here as they come to exist; they run in
    // registration order between the version stamp and the file write.
    using StateGatherer = std::function<void(platform::Dict& prefDict)>;
    void addStateGatherer(StateGatherer gatherer) { mStateGatherers.push_back(std::move(gatherer)); }

    // The timeline's ruler units, told on OK.
    void setSpriteRulerUnitsHandler(std::function<void(int)> handler) { mSetSpriteRulerUnits = std::move(handler); }

    // Where "is Option held" comes from (the host's modifier flags unless
    // set).
    void setModifierFlagsQuery(std::function<unsigned()> query);

private:
    void FillDefaults();
    DocumentHooks EffectiveDocumentHooks() const;
    GVUtilities& utilities();
    unsigned currentModifierFlags() const;
    // Through the host, which shows it.
    void alert(const QString& title, const QString& message) const;
    static QDateTime applicationModificationDate();

    ANDocumentHost* m_mMainObj = nullptr;
    ANInspectorSink* m_mInspectorObj = nullptr;
    GVUtilities* m_mGVUtilObj = nullptr;
    ANCurveEditorSink* m_mBeziersObj = nullptr;
    QString m_mLatestVersionStringToDownload;
    platform::Dict m_mPrefDict;
    bool mHasPrefDict = false;

    std::unique_ptr<GVUtilities> mOwnUtilities; // when no main object gave one
    DocumentHooks mDocumentHooks;
    std::vector<StateGatherer> mStateGatherers;
    std::function<void(int)> mSetSpriteRulerUnits;
    WindowHandlers mWindowHandlers;
    std::function<unsigned()> mModifierFlags;

    // The update check.
    void UpdateListArrived(const platform::Dict& end, bool requested);
    QDateTime now() const { return mNow ? mNow() : QDateTime::currentDateTime(); }
    QString mUpdateListAddress;
    QString mDownloadFolder;
    std::function<QDateTime()> mNow;
    std::unique_ptr<GVDownload> mListDownload;
    std::unique_ptr<GVDownload> mDownload;
    DownloadWindowHandlers mDownloadWindow;
};
