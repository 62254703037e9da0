// The tags of the menus and menu items the code relies on, in one place.
// The application controller builds its menus with them; controllers that
// validate items (preferences, the stage window) test them.
#pragma once

struct ANMenuTags {
    enum MenuTag {
        // Menus of the menu bar.
        kMenuApplication = 1, kMenuFile = 2, kMenuEdit = 3, kMenuObjects = 4, kMenuSprite = 5,
        kMenuAnimation = 7, kMenuWindow = 8, kMenuView = 9, kMenuHelp = 10,
        // Items.
        kTagAbout = 1001, kTagPreferences = 1002, kTagQuit = 1003,
        kTagUndo = 3001, kTagRedo = 3002, kTagCut = 3003, kTagCopy = 3004, kTagPaste = 3005,
        kTagDelete = 3006, kTagSelectAll = 3007,
        kTagPlay = 7001, kTagPlayFromStart = 7002,
        kTagFullScreen = 8008, kTagGroupWindows = 8010,
        kTagResetView = 9100, kTagPolygonMode = 9200, kTagFourViews = 9300, kTagCameraIcon = 9400,
        kTagGrid = 9500,
        kTagOpenRecent = 2015, kTagRecentDocument = 2016, kTagClearRecent = 2017,
        kTagSupportPage = 11001,
        // The player's View menu and its items.
        kTagPlayerViewMenu = 123456789,
        kTagHalfSize = 10001, kTagTrueSize = 10002, kTagDoubleSize = 10003, kTagFitToScreen = 10004,
        kTagPlayerFullScreen = 10005,
    };
};
