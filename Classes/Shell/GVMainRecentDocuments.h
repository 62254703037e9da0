// The places the editor remembers between runs, in the preferences:
// recently opened or saved documents, newest first ("recentDocuments", the
// File > Open Recent menu), and the folder open and save panels start in
// (the named document's folder, else the folder last chosen in a panel,
// "lastPanelFolder", else the user's documents folder). Owned by the
// application controller.
#pragma once

#include <QObject>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>

class GVMain;

class GVMainRecentDocuments : public QObject {
    Q_OBJECT
public:
    explicit GVMainRecentDocuments(GVMain& main);

    static constexpr int kMaxRecentDocuments = 10;
    void NoteRecentDocument(const QString& path);
    QStringList RecentDocuments() const;
    // File > Open Recent (editor only): one item per recent document, then
    // Clear Menu. Rebuilt whenever the list changes.
    void setOpenRecentMenu(QMenu* menu) { mOpenRecentMenu = menu; }
    QMenu* openRecentMenu() const { return mOpenRecentMenu; }
    void UpdateRecentDocumentsMenu();
    // Opens a recent document; one that is gone is said so and leaves the
    // list (the open document stays open).
    bool OpenRecentDocument(const QString& path);
    void ClearRecentDocuments();

    // Where open and save panels start.
    QString PanelStartFolder() const;
    // Remembers the folder of what a panel chose.
    void NotePanelFolder(const QString& folder);

private:
    void StoreRecentDocuments(const QStringList& recent);

    GVMain& mMain;
    QPointer<QMenu> mOpenRecentMenu;
};
