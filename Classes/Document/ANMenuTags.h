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
        kTagNew = 2001, kTagOpen = 2002, kTagImportSpriteFile = 2003, kTagMakePlayer = 2004, kTagClose = 2005,
        kTagSave = 2006, kTagSaveAs = 2007, kTagSaveForWeb = 2008, kTagExportMovie = 2009,
        kTagOpenMediaFolder = 2010, kTagExportSprite = 2011, kTagExportPictures = 2012,
        kTagDocumentMetadata = 2013, kTagPurgeMediaFolder = 2014,
        kTagUndo = 3001, kTagRedo = 3002, kTagCut = 3003, kTagCopy = 3004, kTagPaste = 3005,
        kTagDelete = 3006, kTagSelectAll = 3007, kTagSelectAllBrothers = 3008,
        // The Sprite menu (the timeline validates and runs its items).
        kTagEditSprite = 5001, kTagDuplicate = 5002, kTagDuplicateMultiple = 5003, kTagLock = 5004,
        kTagShowSelectedSpriteOnly = 5005, kTagGroup = 5006, kTagSurfacesToNewSprite = 5007,
        kTagInvertAnimation = 5008, kTagInvertAnimationInSprite = 5009, kTagFlipMenu = 5010,
        kTagPlay = 7001, kTagPlayFromStart = 7002, kTagPlayInLoop = 7003, kTagGoToBeginning = 7004,
        kTagGoToEnd = 7005, kTagGoToFrame = 7006, kTagNextKeyFrame = 7007, kTagPreviousKeyFrame = 7008,
        kTagInsertFrames = 7009, kTagDeleteFrames = 7010, kTagAllowInteractivity = 7011,
        kTagUseRemoteControl = 7012,
        // Keys at the play head: groups of channels, the submenu of single
        // channels, and the single channels (the first channel's tag plus
        // the channel).
        kTagKeyChannelsMenu = 7099,
        kTagKeyAllParameters = 7100, kTagKeyPositionRotationSize = 7101, kTagKeyCameraOrLight = 7102,
        kTagKeyPosition = 7103, kTagKeyRotation = 7104, kTagKeySize = 7105, kTagKeyCenter = 7106,
        kTagKeyAnchor = 7107, kTagKeyCameraEye = 7108, kTagKeyCameraTarget = 7109, kTagKeyLightSource = 7110,
        kTagKeyLightTarget = 7111,
        kTagKeyChannelFirst = 10000, kTagKeyChannelLast = 10075,
        kTagKeyXPosition = 10000, kTagKeyYPosition = 10001, kTagKeyZPosition = 10002,
        kTagKeyXRotation = 10003, kTagKeyYRotation = 10004, kTagKeyZRotation = 10005,
        kTagKeyXSize = 10006, kTagKeyYSize = 10007, kTagKeyZSize = 10008,
        kTagKeyFade = 10015, kTagKeyVolume = 10016,
        // The Stage menu's preset cameras, Front to Sprites (the camera
        // index plus the first tag).
        kTagCameraFirst = 9001, kTagCameraLast = 9009,
        kTagInspectorWindow = 8001, kTagTimelineWindow = 8002, kTagCurveEditorWindow = 8004,
        kTagTexturesOptionsWindow = 8005, kTagStageWindowOnly = 8006, kTagNewStageView = 8009,
        kTagStageWindow = 8011,
        kTagFullScreen = 8008, kTagGroupWindows = 8010,
        kTagResetView = 9100, kTagPolygonMode = 9200, kTagFourViews = 9300, kTagCameraIcon = 9400,
        kTagGrid = 9500,
        // The Objects menu: each item makes (or imports) one kind of sprite;
        // the factory takes the same tags as kind codes.
        kTagNew2DText = 4001, kTagNewRectangle = 4002, kTagNewCube = 4003, kTagNewSphere = 4004,
        kTagNewCylinder = 4005, kTagNewPie = 4006, kTagNewTube = 4007, kTagNewCone = 4008,
        // Two tags of the range that make nothing.
        kTagNoObjectFirst = 4009, kTagNoObjectLast = 4010,
        kTagNewGroup = 4011, kTagImportSprite = 4012, kTagNewTorus = 4013, kTagNewDisk = 4014,
        kTagNew3DText = 4015, kTagImportSVGExtrude = 4016, kTagImportSVGRevolve = 4017, kTagNewStar = 4018,
        kTagNew3DTextMorphing = 4019, kTagNewActionGoToFrame = 4020, kTagNewActionPlay = 4021,
        kTagNewActionStop = 4022, kTagNewActionOpenDocument = 4023, kTagNewActionOpenLink = 4024,
        kTagNewLettering = 4025, kTagNewCamera = 4026, kTagNew2DCounter = 4027, kTagNewLight = 4028,
        kTagNewPath = 4029, kTagImportOBJ = 4030, kTagImport3DS = 4031, kTagImportAudio = 4032,
        kTagOpenRecent = 2015, kTagRecentDocument = 2016, kTagClearRecent = 2017,
        kTagSupportPage = 11001, kTagOpenGLParameters = 11002,
        // The player's View menu and its items.
        kTagPlayerViewMenu = 123456789,
        kTagHalfSize = 10001, kTagTrueSize = 10002, kTagDoubleSize = 10003, kTagFitToScreen = 10004,
        kTagPlayerFullScreen = 10005,
    };
};
