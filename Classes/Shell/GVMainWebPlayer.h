// The web-player file and its host: File > Save for Web (the panel's
// accessory and the "anw" writer), the diagnostic that opens each movie
// where it lies in such a file, and the entry points a host embedding the
// player calls (open a zipped document from an address, open a document
// dictionary, play or stop). Owned by the application controller, which
// keeps the commands under their names and forwards them here.
#pragma once

#include "Platform/Value.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class GVDownload;
class GVMain;
class QCheckBox;
class QLineEdit;
class QWidget;

class GVMainWebPlayer : public QObject {
    Q_OBJECT
public:
    explicit GVMainWebPlayer(GVMain& main);
    ~GVMainWebPlayer() override;

    // File > Save for Web: the panel with its accessory, then the file.
    void SaveWebpluginFile();
    // Writes the open document as a web-player file; false after the
    // alert that says why.
    bool WriteWebpluginFile(const QString& path);
    // Keeps the web stage proportional to the document's stage (the size
    // fields call it as they are typed in, the check box when switched).
    void ANWSetProportionalStage(QObject* sender);
    // The panel's accessory and its controls (made on first use).
    QWidget* oAnwAccessoryView();
    QLineEdit* oAnwStageWidthField();
    QLineEdit* oAnwStageHeightField();
    QCheckBox* oAnwStageProportional();
    // The text of the feedback field.
    QString newsTrailerFeedbackWebPage() const;

    // Checks that each movie of a web-player file opens in place; the
    // answer is the number that did, -1 when the file is refused.
    int TestMovie(const QString& path) const;
    void PlayStopMovieFromPlugin();
    // The host's open of a zipped document at an address: downloaded into
    // a private temporary (removed afterwards), only its "animation.anm"
    // read, into memory. The callback gets {"err": 0} 0.01 s after the
    // document opened, {"err": -2} when it did not (the open one stays).
    bool WebPluginOpenZippedURL(const QString& url, std::function<void(const platform::Dict&)> callBack);
    // A document dictionary the host read itself.
    bool WebPluginOpenAnmDict(const platform::Dict& dict, const QString& url);
    void DownloadCallBackEnd(const platform::Dict& end);
    static constexpr qint64 kWebPluginMaxDocumentBytes = 64 * 1024 * 1024;
    bool webPluginDownloadRunning() const;

private:
    void BuildAnwAccessory();

    GVMain& mMain;
    // The panel's accessory (owned; shown only in the panel).
    std::unique_ptr<QWidget> m_oAnwAccessoryView;
    QLineEdit* m_oAnwStageWidthField = nullptr;
    QLineEdit* m_oAnwStageHeightField = nullptr;
    QCheckBox* m_oAnwStageProportional = nullptr;
    QCheckBox* m_oAnwAutoPlay = nullptr;
    QCheckBox* m_oAnwCanStop = nullptr;
    QCheckBox* m_oAnwShowControls = nullptr;
    QCheckBox* m_oAnwCanMoveCamera = nullptr;
    QLineEdit* m_newsTrailerFeedbackWebPage = nullptr;
    // The host's download and its callback.
    std::unique_ptr<GVDownload> mDownloadManager;
    std::function<void(const platform::Dict&)> mPluginCallBackOpenAnimation;
    QString mPluginDownloadFile;
};
