// The inspector's media tabs: the sprite library (7) and the file browser
// (8), each a controller of its own whose pane the page holds.
#pragma once

#include "Classes/Inspector/GVInspectorPage.h"

#include <memory>

class ANBrowser;
class ANSpriteLibrary;

class GVInspectorMediaPages : public GVInspectorPage {
public:
    using GVInspectorPage::GVInspectorPage;
    // The controllers go first and take their panes with them.
    ~GVInspectorMediaPages() override;

    // The library (7) and browser (8) pages.
    QWidget* BuildPage(int tab);
    ANBrowser* oBrowserObj() const { return mBrowser.get(); }
    ANSpriteLibrary* oSpriteLibraryObj() const { return mSpriteLibrary.get(); }

private:
    std::unique_ptr<ANBrowser> mBrowser;
    std::unique_ptr<ANSpriteLibrary> mSpriteLibrary;
};
