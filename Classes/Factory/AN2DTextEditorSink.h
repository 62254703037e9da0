// What the object factory needs of the 2D text editor window: to open it
// for a new text object (no cast) or on an existing one. The editor makes
// the object itself when the user applies the text (through the document
// controller's CreateNewTextWithData), and answers a sprite kind it does
// not edit (anything but 10, 12, 19 and 26) with a beep and no window.
// It answers the new object's item; null after Cancel, after an edit and
// for kinds it makes nothing of.
#pragma once

class GVGLObject;
class GVTreeNode;

class AN2DTextEditorSink {
public:
    virtual ~AN2DTextEditorSink() = default;
    virtual GVTreeNode* Open2DTextEditorWindowWithCast(GVGLObject* cast, int spriteKind) = 0;
};
