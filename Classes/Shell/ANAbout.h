// The About box: the program's picture, name and version, shown modally
// until a click or a key press.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>

#include "Classes/Shell/ANWindowAbout.h"

#include <QLabel>

class ANAbout : public QObject {
    Q_OBJECT
public:
    // Builds the editor's or, in the player, the player's About window
    // ("AboutForEditor" / "AboutForPlayer").
    explicit ANAbout(QWidget* parent = nullptr);
    ~ANAbout() override;

    ANWindowAbout* aboutWindow() const { return m_aboutWindow; }
    // The badge of a test version; emptied when the window is set up.
    QLabel* aboutBetaImageField() const { return m_aboutBetaImageField; }
    void setAboutBetaImageField(QLabel* field) { m_aboutBetaImageField = field; }

    // The name of the window's layout: "AboutForEditor" or "AboutForPlayer".
    QString InterfaceName() const;
    // What the box says, line by line under the picture.
    QString ProgramName() const;
    QString VersionString() const;

    // Runs the window modally, then closes it; answers the modal result.
    int RunAboutWindow();
    // The application's About command: builds the box, runs it, releases it.
    static int OpenAboutWindow(QWidget* parent = nullptr);

    // The picture at the top of the box, drawn by the program.
    static QPixmap AboutArtwork(const QSize& size, const QString& programName);

private:
    void BuildWindow(QWidget* parent);
    void awakeFromNib();

    QPointer<ANWindowAbout> m_aboutWindow;
    QPointer<QLabel> m_aboutBetaImageField;
};
