// The one seam through which the program opens modal user interface:
// alerts, open and save panels, modal windows and the beep. The real
// implementation uses Qt's dialogs; tests install a scripted one that
// answers from a queue and records what was asked.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QWidget;

namespace platform {

// Takes an alert down before anyone answers it, for the one who asked:
// its question no longer applies (what it asks about has ended). Shared
// between the request and the asker, who may dismiss from a timer or an
// event handled while the alert waits; the alert then answers
// UiServices::AlertDismissed. An alert asked after its dismissal is not
// shown at all.
class AlertDismissal {
public:
    void dismiss();
    bool isDismissed() const { return mDismissed; }
    // For the services: what takes their alert down while it is up (empty
    // once it is no longer).
    void setCloser(std::function<void()> closer) { mCloser = std::move(closer); }

private:
    bool mDismissed = false;
    std::function<void()> mCloser;
};

struct AlertRequest {
    enum Style { Warning, Informational, Critical };
    QString title;        // the bold message text
    QString message;      // the informative text
    // Why, in the system's or the program's words: shown on a line of its
    // own after the informative text, which stays as it is.
    QString reason;
    QStringList buttons;  // first is the default; empty means "OK"
    Style style = Warning;
    QWidget* parent = nullptr;
    // Set when the asker may take the alert down unanswered.
    std::shared_ptr<AlertDismissal> dismissal;
};

struct OpenPanelRequest {
    QString title;
    QString directory;
    QStringList allowedExtensions; // without dots; empty allows every file
    // What the panel's type list calls the allowed files ("Animora
    // document"); their patterns follow it.
    QString filterName;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    // Folders the panel takes as one chosen item, as it takes a file,
    // instead of going into them (a made player's folder); none when empty.
    std::function<bool(const QString& folder)> isPackage;
    QWidget* accessory = nullptr;
    QWidget* parent = nullptr;
};

struct SavePanelRequest {
    QString title;
    QString directory;
    QString fileName;
    QString requiredExtension; // without the dot; empty for none
    // The panel's type list ("Animora document (*.anm)"), the first chosen.
    QStringList nameFilters;
    QWidget* accessory = nullptr;
    QWidget* parent = nullptr;
    // Asked with the chosen path before the panel accepts it: false keeps
    // the panel open (the check has told the user why).
    std::function<bool(const QString& path)> check;
    // The panel to run instead of a plain one (non-native, owned by the
    // caller of the factory); it runs `check` itself in accept().
    std::function<class SavePanelDialog*(QWidget* parent)> makePanel;
    // Folders the panel takes as one existing item to replace, as it takes
    // a file, instead of going into them (a made player's folder); none
    // when empty. The replace question says replaceMessage below its
    // title (what becomes of the item replaced).
    std::function<bool(const QString& folder)> isPackage;
    QString replaceMessage;
};

// A save panel that asks its request's check before it accepts. A package
// folder is chosen as a file is (picked in the list, named, double
// clicked): the panel asks whether to replace it, and answers its path.
class SavePanelDialog : public QFileDialog {
public:
    explicit SavePanelDialog(QWidget* parent = nullptr);
    void setCheck(std::function<bool(const QString& path)> check) { mCheck = std::move(check); }
    void setPackageTest(std::function<bool(const QString& folder)> isPackage,
                        const QString& replaceMessage = QString());
    // The path accept() would answer.
    QString chosenPath() const;
    void accept() override;

protected:
    // Whether the chosen path may close the panel; the request's check.
    virtual bool shouldAccept(const QString& path);
    void showEvent(QShowEvent* event) override;

private:
    bool isPackage(const QString& path) const;
    // The replace question for an existing package; true to replace.
    bool confirmReplace(const QString& path);
    // The save button names what it does and takes a named package.
    void showAcceptForPackage();
    void showAcceptNowForPackage();
    void folderShown(const QString& folder);

    std::function<bool(const QString& path)> mCheck;
    std::function<bool(const QString& folder)> mIsPackage;
    QString mReplaceMessage;
    bool mAsking = false;
    QString mShownFolder;
    QString mPreviousFolder;
    bool mFollowsFolders = false;
};

// An open panel that takes its request's package folders as chosen items:
// opened from the folder that holds it (a double click, Open, Return, a
// typed name), such a folder closes the panel as a file does; any other
// folder is gone into, and so is a package reached by going up out of it.
// A name the system cannot reach for another reason than its absence is
// handed on, so that the open says why.
class OpenPanelDialog : public QFileDialog {
public:
    OpenPanelDialog(QWidget* parent, std::function<bool(const QString& folder)> isPackage);
    // What the panel was closed with: the package chosen, else the
    // selected files.
    QStringList chosenPaths() const;
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool choosePackage(const QString& path);
    void folderShown(const QString& folder);

    std::function<bool(const QString& folder)> mIsPackage;
    QString mPackage;
    // The folder the panel shows and the one it showed before.
    QString mShownFolder;
    QString mPreviousFolder;
    bool mFollowsFolders = false;
};

class UiServices {
public:
    // Alert answers, counted from the first button; AlertDismissed for an
    // alert its asker took down (AlertRequest::dismissal).
    enum {
        AlertFirstButtonReturn = 1000,
        AlertSecondButtonReturn = 1001,
        AlertThirdButtonReturn = 1002,
        AlertDismissed = -1
    };

    virtual ~UiServices() = default;
    virtual int runAlert(const AlertRequest& request) = 0;
    // The chosen paths; empty when cancelled.
    virtual QStringList runOpenPanel(const OpenPanelRequest& request) = 0;
    // The chosen path; empty when cancelled.
    virtual QString runSavePanel(const SavePanelRequest& request) = 0;
    // Runs a window modally and answers its result (1 OK, 0 Cancel by the
    // program's convention).
    virtual int runModal(QDialog* dialog) = 0;
    virtual void beep() = 0;
    // Hands an address to the desktop (the browser); false when refused.
    virtual bool openUrl(const QUrl& url) = 0;

    // The services in force; the Qt implementation unless one was set.
    static UiServices& instance();
    // Installs services (not owned); nullptr goes back to the Qt ones.
    static void setInstance(UiServices* services);
};

// The services the programs use.
class QtUiServices : public UiServices {
public:
    int runAlert(const AlertRequest& request) override;
    QStringList runOpenPanel(const OpenPanelRequest& request) override;
    QString runSavePanel(const SavePanelRequest& request) override;
    int runModal(QDialog* dialog) override;
    void beep() override;
    bool openUrl(const QUrl& url) override;
};

// Services for tests: answers come from queues (an empty queue answers
// a cancelled panel and a cancelled modal window), and every request is
// recorded. A hook may look at or fill an accessory widget or a modal
// dialog before the answer is given. An alert needs a scripted answer:
// one that finds the queue empty is reported to the unscripted-alert
// handler (the test main fails the running test there) and answered with
// the first button. An alert stays "up" while onAlert runs: a test may let
// events run there, and an alert its asker dismisses meanwhile answers
// AlertDismissed without taking a scripted answer.
class ScriptedUiServices : public UiServices {
public:
    ScriptedUiServices();  // installs itself
    ~ScriptedUiServices() override; // restores the Qt services

    std::deque<int> alertAnswers;
    // Scripts count alerts answered with the given button (the first by
    // default): for a test that expects alerts with one button.
    void expectAlerts(int count, int answer = AlertFirstButtonReturn)
    {
        for (int i = 0; i < count; ++i)
            alertAnswers.push_back(answer);
    }
    std::deque<QStringList> openPanelAnswers;
    // Each answer is one press of the save button: one the request's check
    // refuses keeps the panel open and the next answer is tried (the
    // accessory hook runs again before it), until one passes or none is left.
    std::deque<QString> savePanelAnswers;
    int savePanelRefusals = 0;
    std::deque<int> modalAnswers;
    std::function<void(QWidget* accessory)> onPanelAccessory;
    std::function<void(QDialog* dialog)> onModal;
    std::function<void(const AlertRequest& request)> onAlert;

    std::vector<AlertRequest> alerts;
    std::vector<OpenPanelRequest> openPanels;
    std::vector<SavePanelRequest> savePanels;
    std::vector<QString> modalWindows; // object names of the dialogs run
    int beeps = 0;
    std::vector<QUrl> openedUrls; // never handed to the desktop

    int runAlert(const AlertRequest& request) override;
    QStringList runOpenPanel(const OpenPanelRequest& request) override;
    QString runSavePanel(const SavePanelRequest& request) override;
    int runModal(QDialog* dialog) override;
    void beep() override;
    bool openUrl(const QUrl& url) override;

    // What happens to an alert nobody scripted (nothing when unset).
    using UnscriptedAlertHandler = std::function<void(const AlertRequest& request)>;
    static void setUnscriptedAlertHandler(UnscriptedAlertHandler handler);
    static UnscriptedAlertHandler unscriptedAlertHandler();

private:
    UiServices* mPrevious = nullptr;
};

// Shorthand for the common alert with one "OK" button.
int runAlert(const QString& title, const QString& message, const QStringList& buttons = {},
             AlertRequest::Style style = AlertRequest::Warning, const QString& reason = QString());
void beep();

} // namespace platform
