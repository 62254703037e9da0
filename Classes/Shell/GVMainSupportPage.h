// The support page: its address is a build setting (empty: there is none
// and the Help menu's item stays off); the page opens in the desktop's
// browser with the program's version in its query.
#pragma once

#include <QString>

class GVMainSupportPage {
public:
    GVMainSupportPage();

    QString address() const { return mAddress; }
    void setAddress(const QString& address) { mAddress = address; }
    bool available() const { return !mAddress.isEmpty(); }
    // Opens the page; an address that is no https address only beeps.
    void GoToAnimoraSupportPage() const;

private:
    QString mAddress;
};
