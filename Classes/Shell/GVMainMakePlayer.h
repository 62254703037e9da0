// File > Make Player: a copy of the player application that lies beside
// the editor, with its settings and, when asked, the current document
// embedded. Owned by the application controller, which keeps the command
// and the accessory's outlets under their names by forwarding here.
#pragma once

#include "Platform/Value.h"

#include <QObject>
#include <QString>

#include <memory>

class GVMain;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QWidget;

class GVMainMakePlayer : public QObject {
    Q_OBJECT
public:
    explicit GVMainMakePlayer(GVMain& main);
    ~GVMainMakePlayer() override;

    void MakePlayer();
    void PickFirstAnimationForMakePlayer();
    // Why the current document cannot be embedded; empty when it can.
    QString MakePlayerEmbedRefusal() const;
    // Why the accessory's choice cannot make that application (the
    // document to embed, or the first animation's file and place, then the
    // application's own place); empty when it can.
    QString MakePlayerChoiceRefusal(const QString& application);
    // Why a new player may not be made at that place: what the place is,
    // holds or lies inside that it would replace or copy into itself.
    // Empty when it may.
    QString MakePlayerPlaceRefusal(const QString& application, bool embed, const QString& firstPath) const;
    // The accessory of the panel and its controls (made on first use).
    // oPlayerEmbedAnimation's checked id is 1 to embed the current
    // animation, 0 to use the first animation file.
    QWidget* oPlayerMakeAccessoryView();
    QButtonGroup* oPlayerEmbedAnimation();
    QLineEdit* oPlayerFirstAnimationPath();
    QCheckBox* oPlayerFullScreen();
    QCheckBox* oPlayerHideMouseCursor();
    // The editor's application folder, beside which the player lies; the
    // running one unless set (tests point it at a folder of their own).
    void setEditorApplicationFolder(const QString& folder) { mEditorApplicationFolder = folder; }
    QString EditorApplicationFolder() const;
    QString PlayerApplicationPath() const;
    // The desktop entry at the top of a made player's folder, named after
    // the player (its folder is an AppDir: AppRun starts it).
    static QByteArray PlayerDesktopEntry(const QString& playerName);
    // The settings dictionary a player is made with.
    platform::Dict PlayerSettingsDict(bool embedded, const QString& firstAnimationPath, bool fullScreen,
                                      bool hideMouseCursor) const;

private:
    // The alert when no player sits beside the editor.
    void AlertPlayerMissing();
    // Copies the document's folder into the player's resources, leaving
    // out the players named (one being built inside it, one it replaces);
    // false after its alert.
    bool EmbedDocument(const QString& resources, const QStringList& players);

    GVMain& mMain;
    QString mEditorApplicationFolder;
    // The accessory (unparented, owned here; shown only in the panel).
    std::unique_ptr<QWidget> mPlayerAccessoryHolder;
    QButtonGroup* m_oPlayerEmbedAnimation = nullptr;
    QLineEdit* m_oPlayerFirstAnimationPath = nullptr;
    QCheckBox* m_oPlayerFullScreen = nullptr;
    QCheckBox* m_oPlayerHideMouseCursor = nullptr;
};
